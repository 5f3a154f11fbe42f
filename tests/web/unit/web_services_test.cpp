// The browser services' own decisions, held to what the desktop's services decide; run under
// Node by ./dev test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/dom_text_field.hpp"
#include "platform/web/fetch_http.hpp"
#include "platform/web/sealed_store.hpp"
#include "platform/web/stb_pictures.hpp"
#include "platform/web/web_log.hpp"
#include "platform/web/web_services.hpp"

namespace rorizar {
namespace {

class RecordingLog final : public Log {
 public:
  // Copies the text, since a view need not outlive the call, and drops the level, which these
  // tests don't look at.
  void Write(LogLevel, std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The scheme is matched without regard to case, but it isn't enough by itself: a web address needs
// "//" and something after it, and "tel:" needs a number. A space or line break anywhere refuses
// the whole address, as does a missing scheme.
TEST(WebAppServices, OpensOnlyWebAddressesAndTheDialler) {
  using O = WebAppServices::Opening;
  const struct {
    const char* url;
    O expected;
  } cases[] = {
      {"https://vk.com/rorizar_water", O::NewTab},
      {"http://127.0.0.1:8080/promo/13", O::NewTab},
      {"HTTPS://example.org/", O::NewTab},
      {"tel:+79001234567", O::Dialler},
      {"javascript:alert(1)", O::Refused},
      {"file:///etc/passwd", O::Refused},
      {"data:text/html,hi", O::Refused},
      {"https://", O::Refused},
      {"https:example.org", O::Refused},
      {"tel:", O::Refused},
      {"https://example.org/a b", O::Refused},
      {"https://example.org/\n", O::Refused},
      {"", O::Refused},
      {"vk.com", O::Refused},
  };
  for (const auto& c : cases) EXPECT_EQ(WebAppServices::HowToOpen(c.url), c.expected) << c.url;
}

// The first entry decides alone, so {"en-GB", "ru-RU"} gives English. Its language part must be
// exactly "ru" in either case, ending there or at '-' or '_': "rue" and "r" don't count. An empty
// list falls back to English.
TEST(WebLocalisation, RussianOnlyWhenTheFirstLanguageIsRussian) {
  const struct {
    std::vector<std::string> languages;
    const char* expected;
  } cases[] = {
      {{"ru-RU", "en-US"}, "Russian"},
      {{"ru"}, "Russian"},
      {{"RU_ru"}, "Russian"},
      {{"en-GB", "ru-RU"}, "English"},
      {{"de-DE"}, "English"},
      {{}, "English"},
      {{"rue"}, "English"},
      {{"r"}, "English"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WebLocalisation::FromLanguages(c.languages), c.expected)
        << (c.languages.empty() ? std::string("(none)") : c.languages.front());
  }
}

TEST(WebLog, MasksEscapesAndCapsEveryRecord) {
  // The secret is looked for by its absence, not by an exact masked text, so the form of the mask
  // can change without breaking the test.
  const std::string token =
      WebLog::Record(LogLevel::Info, R"(reply {"access_token":"abcdef123456","code":0})");
  EXPECT_EQ(token.find("abcdef123456"), std::string::npos) << token;
  const std::string header = WebLog::Record(LogLevel::Info, "Token: abcdef123456");
  EXPECT_EQ(header.find("abcdef123456"), std::string::npos) << header;
  const std::string phone = WebLog::Record(LogLevel::Info, "phone +79161234567 signed in");
  EXPECT_EQ(phone.find("9161234567"), std::string::npos) << phone;
  const std::string lines = WebLog::Record(LogLevel::Warning, "one\ntwo\r\x01");
  // The expected text holds real backslashes: control characters are spelled out, so one record
  // stays one line. The level name comes first.
  EXPECT_EQ(lines, "WARNING one\\ntwo\\r\\x01");
  const std::string longLine = WebLog::Record(LogLevel::Error, std::string(10000, 'x'));
  // The three extra bytes are the "..." that marks a cut. The level name counts towards the limit,
  // as the whole record is measured.
  EXPECT_LE(longLine.size(), WebLog::kMaxLineBytes + 3);
  // A cut never splits a character: "ж" is two bytes, the first 0xd0.
  std::string russian;
  // 3000 letters make 6000 bytes, enough to force a cut in the middle of two-byte text.
  for (int i = 0; i < 3000; ++i) russian += "ж";
  const std::string cut = WebLog::Record(LogLevel::Info, russian);
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  // The byte just before the dots is the last one kept. Were it 0xd0, the letter's second byte
  // would have been lost and the record would end in broken UTF-8.
  EXPECT_NE(static_cast<unsigned char>(cut[cut.size() - 4]), 0xd0) << "a character was cut";
}

TEST(WebLog, TheRingKeepsTheLatestLines) {
  WebLog log;
  for (std::size_t i = 0; i < WebLog::kRingLines + 10; ++i) log.Info("line " + std::to_string(i));
  ASSERT_EQ(log.Ring().size(), WebLog::kRingLines);
  EXPECT_EQ(log.Ring().front(), "INFO line 10");
  EXPECT_EQ(log.Ring().back(), "INFO line " + std::to_string(WebLog::kRingLines + 9));
}

// Kind 0 is judged by its status, with the border between 399 and 400, and keeps its body even on
// an error. The other kinds have a fixed result and drop the body. Kind 3 counts as a success and
// reports 300 although the status passed in is 0.
TEST(FetchHttp, RepliesAreJudgedAsTheDesktopJudgesThem) {
  const struct {
    int kind;
    int status;
    HttpResult result;
    long expectedStatus;
    bool keepsBody;
  } cases[] = {
      {0, 200, HttpResult::Success, 200, true},
      {0, 204, HttpResult::Success, 204, true},
      {0, 399, HttpResult::Success, 399, true},
      {0, 400, HttpResult::ProtocolError, 400, true},
      {0, 401, HttpResult::ProtocolError, 401, true},
      {0, 500, HttpResult::ProtocolError, 500, true},
      {1, 0, HttpResult::ConnectionError, 0, false},
      {2, 200, HttpResult::DataProcessingError, 200, false},
      {3, 0, HttpResult::Success, 300, false},
  };
  for (const auto& c : cases) {
    const HttpResponse r = FetchHttp::Conclude(c.kind, c.status, "body", "", 1024);
    EXPECT_EQ(r.result, c.result) << c.kind << " " << c.status;
    EXPECT_EQ(r.status, c.expectedStatus) << c.kind << " " << c.status;
    EXPECT_EQ(r.body == "body", c.keepsBody) << c.kind << " " << c.status;
    // The error text is filled exactly when the result isn't a success, so callers can rely on
    // either one.
    EXPECT_EQ(r.error.empty(), c.result == HttpResult::Success) << c.kind << " " << c.status;
  }
}

// The desktop's stall and trickle cases, on the page's 250 ms check-ins: a 1 KB/s rule over a 2 s
// window, the request sent at time 0.
TEST(TransferPace, ASlowTransferFailsAndASteadyOneIsWaitedFor) {
  // The rule asks for 1024 bytes a second over 2 seconds, or 2048 in a window. 110 bytes a tick
  // give 2200 and pass, while 90 give 1800 and stall at 2 s. After the burst, the window that
  // holds it passes and the silence needs a full window of its own, hence the later limit of 4 s.
  const struct {
    const char* what;
    std::size_t bytesPerTick;
    int everyNthTick;  // a tick is 100 ms; bytes arrive on every nth tick only
    int ticks;         // how long the transfer runs before it ends by itself
    double stalledBy;  // seconds; 0 when it never stalls
  } cases[] = {
      {"no reply at all", 0, 1, 200, 2.0},
      {"2 bytes a second", 1, 5, 200, 2.0},
      {"a head, then nothing", 0, 1, 200, 2.0},
      {"about 20 KB a second for 3 seconds", 2000, 1, 30, 0},
      {"just above the rule for 10 seconds", 110, 1, 100, 0},
      {"just below the rule", 90, 1, 100, 2.0},
      {"a burst, then silence", 0, 1, 200, 4.0},
  };
  for (const auto& c : cases) {
    TransferPace pace(0, 1024, 2);
    const std::string what = c.what;
    // These bytes arrive before the loop's first tick or at the same moment, so the times given to
    // the pace don't run backwards. The 200 bytes of the head are too few to carry the first
    // window.
    if (what == "a head, then nothing") pace.Moved(200, 0.05);
    if (what == "a burst, then silence") pace.Moved(100000, 0.1);
    double stalledAt = 0;
    for (int tick = 1; tick <= c.ticks && stalledAt == 0; ++tick) {
      const double now = tick * 0.1;
      const std::size_t bytes = tick % c.everyNthTick == 0 ? c.bytesPerTick : 0;
      // Called on ticks without bytes as well, since a zero count is how the pace learns that time
      // has passed.
      pace.Moved(bytes, now);
      if (pace.Stalled()) stalledAt = now;
    }
    if (c.stalledBy == 0) {
      EXPECT_EQ(stalledAt, 0) << c.what;
    } else {
      // The small allowance absorbs rounding in tick * 0.1. The upper limit below leaves up to
      // three ticks for the stall to be noticed.
      EXPECT_GE(stalledAt, c.stalledBy - 0.001) << c.what << ": the window is waited out";
      EXPECT_LE(stalledAt, c.stalledBy + 0.3) << c.what << ": stalled at " << stalledAt;
    }
  }
  // A stalled transfer stays stalled whatever arrives afterwards.
  TransferPace dead(0, 1024, 1);
  // No bytes in 1.5 s is past the 1 s window, so the transfer has stalled here. The megabyte that
  // follows would meet the rule many times over, yet must not revive it.
  dead.Moved(0, 1.5);
  dead.Moved(1 << 20, 1.6);
  EXPECT_TRUE(dead.Stalled());
}

TEST(SealedStore, KeepsWhatItWasGivenAndRefusesWhatItDidNotWrite) {
  RecordingLog log;
  std::vector<std::string> written;
  // Stands in for the page: joins the record's pieces, checks that Total() agrees with them, and
  // returns true to say the record was taken. That answer is what lets the next Flush skip
  // writing.
  SealedStore store(log, [&](std::shared_ptr<const SealedStore::Record> record) {
    std::string bytes;
    for (std::string_view piece : record->Pieces()) bytes += piece;
    EXPECT_EQ(bytes.size(), record->Total());
    written.push_back(bytes);
    return true;
  });
  store.SetString("access_token", "t0k");
  store.PutString("vodomats", std::string(100000, 'v'));
  store.SetString("empty", "");
  ASSERT_TRUE(store.Flush());
  ASSERT_EQ(written.size(), 1u);
  // Nothing changed: nothing written again.
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(written.size(), 1u);

  // A store that is only loaded and read needs no writer, so null is passed.
  SealedStore reopened(log, nullptr);
  ASSERT_TRUE(reopened.Load(written.back()));
  EXPECT_EQ(reopened.GetString("access_token"), "t0k");
  EXPECT_EQ(reopened.GetString("vodomats")->size(), 100000u);
  // An empty value is still a stored key and must survive the round trip, unlike a key that was
  // not set.
  EXPECT_TRUE(reopened.HasKey("empty"));
  EXPECT_FALSE(reopened.HasKey("phone"));

  const std::string good = written.back();
  // Two serialised stores joined together parse as one longer list of entries, which is how the
  // last two cases get keys out of order or repeated. The reader has to insist on strictly rising
  // keys to refuse both.
  const std::vector<std::string> broken = {
      good.substr(0, good.size() - 1),     // cut short
      good.substr(0, 3),                   // a length cut short
      good + "x",                          // trailing bytes
      std::string("\xff\xff\xff\x7f", 4),  // a length past the end
      SealedStore::Serialise({{"b", "1"}}) + SealedStore::Serialise({{"a", "2"}}),  // out of order
      SealedStore::Serialise({{"a", "1"}}) + SealedStore::Serialise({{"a", "2"}}),  // twice
  };
  for (const std::string& bytes : broken) {
    SealedStore s(log, nullptr);
    // Put there before loading, so the check below shows that a failed Load also clears what the
    // store held earlier.
    s.SetString("left", "over");
    EXPECT_FALSE(s.Load(bytes));
    // A store that does not read starts empty: signed out.
    EXPECT_FALSE(s.HasKey("left"));
    // The first broken texts do contain this key, so entries read before the fault must not be
    // kept either.
    EXPECT_FALSE(s.HasKey("access_token"));
  }
  SealedStore empty(log, nullptr);
  // No bytes at all is a valid store with nothing in it, not a broken one, so a first start
  // succeeds.
  EXPECT_TRUE(empty.Load(""));
}

TEST(SealedStore, AFlushThePageCannotTakeIsReportedAndTriedAgain) {
  RecordingLog log;
  bool accept = false;
  int calls = 0;
  SealedStore store(log, [&](const std::shared_ptr<const SealedStore::Record>&) {
    ++calls;
    return accept;
  });
  store.SetString("k", "v");
  EXPECT_FALSE(store.Flush());
  EXPECT_FALSE(log.lines.empty());
  accept = true;
  // Nothing was set since the failed flush, so a second call to the writer shows that the refused
  // change was still counted as unwritten.
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(calls, 2);
}

// The page copies a record out of the module's memory later, off its own thread: until it lets
// the record go, the record reads as the store was at the flush, whatever the client changes.
TEST(SealedStore, ARecordHandedOverKeepsItsBytesWhileTheStoreChanges) {
  RecordingLog log;
  std::vector<std::shared_ptr<const SealedStore::Record>> held;
  // Keeps each record alive past the flush, as a page that copies late would, so all three exist
  // while the store goes on changing.
  SealedStore store(log, [&](std::shared_ptr<const SealedStore::Record> record) {
    held.push_back(std::move(record));
    return true;
  });
  auto bytesOf = [](const SealedStore::Record& record) {
    std::string bytes;
    for (std::string_view piece : record.Pieces()) bytes += piece;
    return bytes;
  };
  store.PutString("allVodomats", std::string(200000, 'a'));
  store.SetString("savedTime", "1");
  ASSERT_TRUE(store.Flush());
  ASSERT_EQ(held.size(), 1u);
  // A copy taken before any change, to compare with what the held record reads as at the end.
  const std::string before = bytesOf(*held[0]);

  store.PutString("allVodomats", std::string(10, 'b'));
  store.DeleteKey("savedTime");
  ASSERT_TRUE(store.Flush());
  // Clearing and setting happen before a single flush, so the third record must hold the phone
  // number alone.
  store.DeleteAll();
  store.SetString("phoneNumber", "79001112233");
  ASSERT_TRUE(store.Flush());
  ASSERT_EQ(held.size(), 3u);

  EXPECT_EQ(bytesOf(*held[0]), before);
  SealedStore first(log, nullptr);
  ASSERT_TRUE(first.Load(before));
  EXPECT_EQ(first.GetString("allVodomats")->size(), 200000u);
  EXPECT_EQ(first.GetString("savedTime"), "1");
  SealedStore second(log, nullptr);
  ASSERT_TRUE(second.Load(bytesOf(*held[1])));
  EXPECT_EQ(second.GetString("allVodomats"), std::string(10, 'b'));
  EXPECT_FALSE(second.HasKey("savedTime"));
  SealedStore third(log, nullptr);
  ASSERT_TRUE(third.Load(bytesOf(*held[2])));
  EXPECT_FALSE(third.HasKey("allVodomats"));
  EXPECT_EQ(third.GetString("phoneNumber"), "79001112233");
}

// The steps keep the common start of both texts, delete the rest of the old one and type the rest
// of the new one. From "abc" to "abX" the start is "ab", so one backspace and then "X". Backspaces
// count characters, not bytes: dropping "ь" is one step though it takes two bytes.
TEST(DomTextField, EditsTurnIntoDeletionsAndTypedText) {
  const struct {
    std::string from;
    std::string to;
    std::size_t backspaces;
    std::string typed;
  } cases[] = {
      {"", "7", 0, "7"},
      {"79", "791", 0, "1"},
      {"791", "79", 1, ""},
      {"791", "", 3, ""},
      {"abc", "abX", 1, "X"},
      {"", "+7 916 123", 0, "+7 916 123"},
      {"Пермь", "Перм", 1, ""},
      {"Пермь", "Пермя", 1, "я"},
      // Two Cyrillic letters share their first byte: the step starts at the character.
      {"ж", "з", 1, "з"},
      {"same", "same", 0, ""},
  };
  for (const auto& c : cases) {
    const auto steps = DomTextField::StepsBetween(c.from, c.to);
    EXPECT_EQ(steps.backspaces, c.backspaces) << c.from << " -> " << c.to;
    EXPECT_EQ(steps.typed, c.typed) << c.from << " -> " << c.to;
  }
}

// Each call to DeliverCompletions first runs the follow-up left by the previous one, then starts
// the next queued work. So "then 1" comes before "work 2", and the last follow-up needs a third
// call although no work is left.
TEST(FrameChunkWork, OneWorkPerFrameItsFollowUpInTheNext) {
  FrameChunkWork work;
  std::vector<std::string> seen;
  work.Run([&] { seen.push_back("work 1"); }, [&] { seen.push_back("then 1"); });
  work.Run([&] { seen.push_back("work 2"); }, [&] { seen.push_back("then 2"); });
  EXPECT_TRUE(seen.empty()) << "nothing runs inside Run";
  work.DeliverCompletions();
  EXPECT_EQ(seen, (std::vector<std::string>{"work 1"}));
  work.DeliverCompletions();
  EXPECT_EQ(seen, (std::vector<std::string>{"work 1", "then 1", "work 2"}));
  work.DeliverCompletions();
  EXPECT_EQ(seen, (std::vector<std::string>{"work 1", "then 1", "work 2", "then 2"}));
}

TEST(StbPictures, DecodesWhatItEncodesAndRefusesWhatTheDesktopRefuses) {
  StbPictures pictures;
  // Wider than tall, so swapped sides would show. The two marked corners are opposite each other
  // and differ in colour, so a flip of the rows or columns would show too.
  Picture source(3, 2);
  source.SetPixel(0, 0, 0xffff0000u);  // bottom-left red
  source.SetPixel(2, 1, 0x8000ff00u);  // top-right half-transparent green
  const auto png = pictures.EncodePng(source);
  ASSERT_TRUE(png.has_value());
  std::string error;
  const auto back = pictures.Decode(*png, error);
  ASSERT_NE(back, nullptr) << error;
  EXPECT_EQ(back->Width(), 3);
  EXPECT_EQ(back->Height(), 2);
  EXPECT_EQ(back->GetPixel(0, 0), 0xffff0000u) << "rows stay bottom-up";
  // Colours are written as alpha, red, green, blue from the top byte down. The half-transparent
  // pixel must come back exactly, with its green neither scaled by alpha nor lost.
  EXPECT_EQ(back->GetPixel(2, 1), 0x8000ff00u);
  EXPECT_TRUE(pictures.EncodeJpeg(source, 80).has_value());

  // One pixel past the limit. Encoding doesn't enforce the limit, which makes it possible to build
  // a valid PNG that only decoding refuses.
  const auto wide = pictures.EncodePng(Picture(StbPictures::kMaxSide + 1, 1));
  ASSERT_TRUE(wide.has_value());
  const struct {
    std::string bytes;
    const char* what;
  } refused[] = {
      {"", "empty"},
      {"not a picture at all", "text"},
      {png->substr(0, 20), "cut short"},
      {*wide, "a side over the limit"},
  };
  for (const auto& c : refused) {
    std::string why;
    EXPECT_EQ(pictures.Decode(c.bytes, why), nullptr) << c.what;
    // A refusal must give its reason as well as a null picture.
    EXPECT_FALSE(why.empty()) << c.what;
  }
  std::string why;
  // The longer side is brought down to 100 and the other follows in proportion: 400 by 100 shrinks
  // to a quarter, 100 by 25.
  const auto fitted = pictures.DecodeFitting(*pictures.EncodePng(Picture(400, 100)), 100, why);
  ASSERT_NE(fitted, nullptr) << why;
  EXPECT_EQ(fitted->Width(), 100);
  EXPECT_EQ(fitted->Height(), 25);
}

}  // namespace
}  // namespace rorizar
