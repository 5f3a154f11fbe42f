/*
 * Serves the admin routes that show and change the fault settings and mark a machine as broken or
 * working. A change parses the body as one JSON object, refuses bad input by throwing HttpError,
 * and only then touches the shared services, logs the result and replies with the new state.
 */
#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <string>

#include "endpoints.hpp"
#include "json_body.hpp"
#include "server_log.hpp"
#include "text_escaping.hpp"

namespace rorizar::devserver {

namespace {

std::string FaultsJson(const FaultSettings& settings) {
  return "{\"failRate\":" + NumberText(settings.failRate) +
         ",\"latencyMs\":" + std::to_string(settings.latencyMs) +
         ",\"dropRate\":" + NumberText(settings.dropRate) + "}";
}

// The returned object points into the parser and its text, so both are owned by the caller and
// must outlive it.
simdjson::dom::object ParseObject(simdjson::dom::parser& parser,
                                  const simdjson::padded_string& text) {
  simdjson::dom::object object;
  if (const auto error = parser.parse(text).get(object)) {
    throw HttpError(400, std::string("a JSON object expected: ") + simdjson::error_message(error));
  }
  if (const auto duplicate = DuplicateKey(object)) {
    throw HttpError(400, "duplicate key " + *duplicate);
  }
  return object;
}

double Rate(simdjson::dom::element value, const char* name) {
  double rate = 0;
  // The range test is written as a negated "inside" so that a NaN, which fails every comparison,
  // would be refused too. Both ends are allowed: 0 and 1 pass, 1.01 does not.
  if (value.get(rate) || !(rate >= 0 && rate <= 1)) {
    throw HttpError(400, std::string(name) + " must be a number from 0 to 1");
  }
  return rate;
}

void ChangeFaults(Service& service, Call& call) {
  simdjson::dom::parser parser;
  const simdjson::padded_string text(call.request.body);
  // Starts from the settings in force, so a field left out keeps its value: {"latencyMs":200}
  // changes neither rate.
  auto settings = service.faults.Settings();
  // All fields are checked before any is applied: a refused change changes nothing.
  for (const auto field : ParseObject(parser, text)) {
    if (field.key == "failRate") {
      settings.failRate = Rate(field.value, "failRate");
    } else if (field.key == "dropRate") {
      settings.dropRate = Rate(field.value, "dropRate");
    } else if (field.key == "latencyMs") {
      std::int64_t latency = 0;
      // A fraction such as 1.5 or a quoted number fails the get. The upper limit is ten minutes
      // and also makes the cast to int below lossless.
      if (field.value.get(latency) || latency < 0 || latency > 600000) {
        throw HttpError(400, "latencyMs must be a whole number from 0 to 600000");
      }
      settings.latencyMs = static_cast<int>(latency);
    } else {
      throw HttpError(400, "unknown field " + std::string(field.key));
    }
  }
  service.faults.Change(settings);
  LogLine("faults now " + FaultsJson(settings));
  ReplyJson(call.response, 200, FaultsJson(settings));
}

void MarkBroken(Service& service, Call& call) {
  simdjson::dom::parser parser;
  const simdjson::padded_string text(call.request.body);
  const auto object = ParseObject(parser, text);
  std::string_view id;
  bool broken = false;
  // The id must be JSON text, "17" and not 17; a missing field is refused in the same way as one
  // of the wrong type.
  if (object["id"].get(id)) throw HttpError(400, "id must be a machine's id text");
  if (object["broken"].get(broken)) throw HttpError(400, "broken must be true or false");
  std::int64_t number = 0;
  // The whole text must be a number: for "12a" parsing stops at the "a", before the end, and the
  // id is refused. SetBroken stands last in the condition, so it runs only with a fully parsed
  // number, and its own refusal gives the same 404.
  const auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), number);
  if (id.empty() || ec != std::errc() || ptr != id.data() + id.size() ||
      !service.catalogue.SetBroken(number, broken)) {
    throw HttpError(404, "unknown machine");
  }
  LogLine("machine " + std::string(id) + (broken ? " is out of order" : " works again"));
  ReplyJson(call.response, 200,
            "{\"id\":" + JsonQuote(id) + ",\"broken\":" + (broken ? "true" : "false") + "}");
}

}  // namespace

// The handlers hold a reference to the services, which must therefore live as long as the routes
// do.
void AddAdminEndpoints(Router& router) {
  auto& service = router.Services();
  router.Get("/admin/faults", Access::Admin, [&service](Call& call) {
    ReplyJson(call.response, 200, FaultsJson(service.faults.Settings()));
  });
  router.Post("/admin/faults", Access::Admin, Body::Json,
              [&service](Call& call) { ChangeFaults(service, call); });
  router.Post("/admin/vodomats/broken", Access::Admin, Body::Json,
              [&service](Call& call) { MarkBroken(service, call); });
}

}  // namespace rorizar::devserver
