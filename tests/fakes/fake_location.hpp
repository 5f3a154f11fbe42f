#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/location.hpp"

namespace rorizar::fakes {

// A location service whose status and fix the test sets. Start is recorded; by default it
// changes nothing, or it moves the status to what the test chose for a start.
class FakeLocation final : public Location {
 public:
  struct StartCall {
    float desiredAccuracyMetres;
    float updateDistanceMetres;
  };

  void Start(float desiredAccuracyMetres, float updateDistanceMetres) override {
    starts_.push_back(StartCall{desiredAccuracyMetres, updateDistanceMetres});
    if (statusAfterStart_) status_ = *statusAfterStart_;
  }
  LocationStatus Status() const override { return status_; }
  LocationFix LastFix() const override { return fix_; }

  void SetStatus(LocationStatus status) { status_ = status; }
  void SetStatusAfterStart(std::optional<LocationStatus> status) { statusAfterStart_ = status; }
  void SetFix(float latitude, float longitude) { fix_ = LocationFix{latitude, longitude}; }
  // Running with this fix: the common case of a device that knows where it is.
  void Place(float latitude, float longitude) {
    SetFix(latitude, longitude);
    status_ = LocationStatus::Running;
  }
  const std::vector<StartCall>& Starts() const { return starts_; }

 private:
  LocationStatus status_ = LocationStatus::Stopped;
  std::optional<LocationStatus> statusAfterStart_;
  LocationFix fix_;
  std::vector<StartCall> starts_;
};

// Runtime permissions: granted ones are held in a set; a request is recorded and, when the test
// says so, grants the permission for later HasPermission calls.
class FakePermissions final : public Permissions {
 public:
  bool HasPermission(const char* permission) const override {
    return granted_.count(permission) > 0;
  }
  void RequestPermission(const char* permission) override {
    requests_.emplace_back(permission);
    if (grantOnRequest_) granted_.insert(permission);
  }

  void Grant(const std::string& permission) { granted_.insert(permission); }
  void Revoke(const std::string& permission) { granted_.erase(permission); }
  // The fine-location permission, the one the client asks for.
  void SetLocationGranted(bool granted) { granted ? Grant(kFineLocation) : Revoke(kFineLocation); }
  void SetGrantOnRequest(bool grant) { grantOnRequest_ = grant; }
  const std::vector<std::string>& Requests() const { return requests_; }

 private:
  std::set<std::string, std::less<>> granted_;
  std::vector<std::string> requests_;
  bool grantOnRequest_ = false;
};

}  // namespace rorizar::fakes
