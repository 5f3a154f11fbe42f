#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>

namespace rorizar {

// What the layout tells the backend client: the service address, one path per endpoint and the
// limits of its requests and pictures.
struct BackendSettings {
  std::string servAddress;
  std::string registerEndpoint;
  std::string loginEndpoint;
  std::string historyEndpoint;
  std::string buyWaterEndpoint;
  std::string userEndpoint;
  std::string updateUserEndpoint;
  std::string stocksEndpoint;
  std::string orderDataEndpoint = "/api/v1/order";
  std::string vodomatsEndpoint;
  std::string feedbackEndpoint;
  std::string regionEndpoint;
  std::string logoutEndpoint;
  std::string waterPriceEndpoint;
  std::string addCardEndpoint = "/api/v1/user/cards/bind";
  std::string removeCardEndpoint = "/api/v1/user/cards/unbind";
  std::string allVodomatsEndpoint;
  // The most the decoded pictures of the cache may take; past it the least recently used go.
  std::int32_t pictureMemoryMB = 128;
  // The most one attempt of a request may take in all, however slowly its reply keeps coming;
  // past it the attempt fails as a dead connection does. 0: no limit.
  std::int32_t requestTimeLimitSeconds = 120;
  // The longer side of the largest place a promotion picture is drawn in, in layout units;
  // pictures are decoded no larger. 0: twice the screen's longer side.
  float pictureSide = 300;
};

BOOST_DESCRIBE_STRUCT(BackendSettings, (),
                      (servAddress, registerEndpoint, loginEndpoint, historyEndpoint,
                       buyWaterEndpoint, userEndpoint, updateUserEndpoint, stocksEndpoint,
                       orderDataEndpoint, vodomatsEndpoint, feedbackEndpoint, regionEndpoint,
                       logoutEndpoint, waterPriceEndpoint, addCardEndpoint, removeCardEndpoint,
                       allVodomatsEndpoint, pictureMemoryMB, requestTimeLimitSeconds, pictureSide))

}  // namespace rorizar
