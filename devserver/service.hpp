#pragma once

#include <string>

#include "account_store.hpp"
#include "catalogue_store.hpp"
#include "database.hpp"
#include "faults.hpp"
#include "feedback_store.hpp"
#include "idempotency_store.hpp"
#include "options.hpp"
#include "order_store.hpp"
#include "picture_cache.hpp"
#include "reply_cache.hpp"
#include "simulation.hpp"

namespace rorizar::devserver {

// Everything the endpoints share, made once in main and alive until the server has stopped.
struct Service {
  Service(const ServerOptions& options, Database& db);

  const ServerOptions& options;
  Database& db;
  AccountStore accounts;
  CatalogueStore catalogue;
  OrderStore orders;
  IdempotencyStore idempotency;
  FeedbackStore feedback;
  Faults faults;
  PictureCache pictures;
  Simulation simulation;
  // The customer record, by customer: the client asks for it on every screen it opens.
  ReplyCache customerReplies;
  // "http://127.0.0.1:PORT": absolute addresses handed to the client (pictures, card form) must
  // name this server, whatever port it was given.
  std::string baseAddress;
};

}  // namespace rorizar::devserver
