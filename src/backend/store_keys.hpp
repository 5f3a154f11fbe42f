#pragma once

namespace rorizar::StoreKey {

// The keys of the local store. Their texts are part of the stored data: a client that renamed
// one would no longer find what an earlier run saved.
inline constexpr const char* kUserInfo = "userInfo";        // the session record, as JSON
inline constexpr const char* kAllVodomats = "allVodomats";  // every machine, as JSON
inline constexpr const char* kSavedTime = "savedTime";      // when allVodomats was saved
inline constexpr const char* kPhoneNumber = "phoneNumber";  // the phone as typed for the SMS
inline constexpr const char* kPhoneToShow = "phoneToShow";  // the same, formatted for reading
// "1" from a sign-in until its agreement is accepted, then "0"; absent in stores older than it,
// whose sessions were accepted.
inline constexpr const char* kAgreementPending = "agreementPending";
// The order whose follow-up is running, as JSON; absent once its end was shown.
inline constexpr const char* kFollowedOrder = "followedOrder";

}  // namespace rorizar::StoreKey
