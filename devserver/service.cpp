/*
 * Builds the shared stores over one database and connects the order simulation to the log.
 */
#include "service.hpp"

#include "server_log.hpp"

namespace rorizar::devserver {

// The simulation's thread uses `orders` as soon as it is constructed, so `orders` must stay
// declared before it; destruction then joins the thread first.
Service::Service(const ServerOptions& options, Database& db)
    : options(options),
      db(db),
      accounts(db),
      catalogue(db),
      orders(db),
      idempotency(db),
      feedback(db),
      faults(options.faults, options.seed),
      pictures(catalogue),
      simulation(orders, options.orderStepMs, options.refuseVolume,
                 [](const std::string& line) { LogLine(line); }) {}

}  // namespace rorizar::devserver
