/*
 * Writes the input events of a run to a line-based JSON recording and feeds such a recording back
 * into the engine. On the way out, events collect in a pending list during a frame and the
 * frame-end signal turns them into one line; the end line is written by Finish. On the way in, the
 * whole text is checked and turned into a sorted list of frames, and after Attach the frame-begin
 * signal looks up the current frame's events. Both directions hang on the input's frame counter,
 * so the index written for a frame must equal the counter's value when that frame begins.
 */
#include "app/input_replay.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "host/engine.h"

namespace crumble::app {

namespace {

using Json = nlohmann::json;

// Parse accepts exactly this number, so raising it makes existing recordings unreadable.
constexpr int FormatVersion = 1;
/// Larger files or lines are no recording of ours; refusing them keeps memory bounded.
constexpr std::uintmax_t MaxFileBytes = 512u << 20;
constexpr size_t MaxLineBytes = 1u << 20;
constexpr float MaxCoordinate = 1e6f;
constexpr float MaxFrameSeconds = 10.0f;
constexpr size_t MaxKeyName = 64;

// Must stay the mirror of ReadEvent: key events carry only "key", the other kinds only a position.
Json EventToJson(const host::InputEvent& event) {
  Json j;
  j["type"] = host::InputEventKindName(event.kind);
  if (event.kind == host::InputEvent::Kind::KeyDown || event.kind == host::InputEvent::Kind::KeyUp) {
    j["key"] = event.key;
  } else {
    j["x"] = event.position.x;
    j["y"] = event.position.y;
  }
  return j;
}

// Carries the source name and line number so that each failed check raises "NAME:LINE: reason".
class LineReader {
 public:
  LineReader(std::string name, int line) : name_(std::move(name)), line_(line) {}
  [[noreturn]] void Fail(const std::string& reason) const {
    throw std::runtime_error(name_ + ":" + std::to_string(line_) + ": " + reason);
  }
  // The result points into `object`, which must outlive it. Fail never returns, so the iterator is
  // valid when dereferenced.
  const Json& Member(const Json& object, const char* key) const {
    auto it = object.find(key);
    if (it == object.end()) Fail(std::string("missing \"") + key + "\"");
    return *it;
  }
  float Number(const Json& object, const char* key, float lo, float hi) const {
    const Json& v = Member(object, key);
    if (!v.is_number()) Fail(std::string("\"") + key + "\" must be a number");
    double d = v.get<double>();
    // The range is checked on the double, before narrowing to float could round an outside value
    // onto a limit.
    if (!std::isfinite(d) || d < lo || d > hi)
      Fail(std::string("\"") + key + "\" is " + v.dump() + ", outside " + Json(lo).dump() + " to " + Json(hi).dump());
    return float(d);
  }
  int64_t Integer(const Json& object, const char* key) const {
    const Json& v = Member(object, key);
    // Unsigned values too big for int64_t turn negative in the conversion and are refused here
    // too. A number written as 3.0 is a float in JSON terms and fails.
    if (!v.is_number_integer() || v.get<int64_t>() < 0)
      Fail(std::string("\"") + key + "\" must be a whole number >= 0");
    return v.get<int64_t>();
  }

 private:
  std::string name_;
  int line_;
};

host::InputEvent ReadEvent(const Json& j, const LineReader& reader) {
  if (!j.is_object()) reader.Fail("an event must be an object");
  const Json& type = reader.Member(j, "type");
  host::InputEvent event;
  // The string test must come first, since get<std::string>() throws the library's own error on
  // other types, without file and line. The name lookup also fills in event.kind, which the next
  // branch relies on.
  if (!type.is_string() || !host::InputEventKindFromName(type.get<std::string>(), event.kind))
    reader.Fail("unknown event type " + type.dump());
  if (event.kind == host::InputEvent::Kind::KeyDown || event.kind == host::InputEvent::Kind::KeyUp) {
    const Json& key = reader.Member(j, "key");
    if (!key.is_string() || key.get<std::string>().empty() || key.get<std::string>().size() > MaxKeyName)
      reader.Fail("\"key\" must be a key name of 1 to 64 characters");
    event.key = key.get<std::string>();
  } else {
    event.position.x = reader.Number(j, "x", -MaxCoordinate, MaxCoordinate);
    event.position.y = reader.Number(j, "y", -MaxCoordinate, MaxCoordinate);
  }
  return event;
}

}  // namespace

// --- Recording ----------------------------------------------------------------------------------

InputRecorder::InputRecorder(host::Engine& engine, std::filesystem::path file)
    : engine_(engine), file_(std::move(file)), out_(file_, std::ios::out | std::ios::trunc) {
  if (!out_) throw std::runtime_error(file_.string() + ": cannot write the input recording");
  Json header;
  header["crumble-input"] = FormatVersion;
  header["screen"] = {engine.ScreenWidth(), engine.ScreenHeight()};
  out_ << header.dump() << '\n';
  Check();
  // The callbacks capture `this`, so they are tied to a weak pointer that expires with the
  // recorder instead of keeping it alive.
  std::weak_ptr<const void> life = alive_;
  engine.GetInput().OnEvent.Subscribe(life, [this](const host::InputEvent& event) { pending_.push_back(event); });
  engine.OnFrameEnd.Subscribe(life, [this] { EndFrame(); });
}

void InputRecorder::EndFrame() {
  // The subscription outlasts Finish, and a write to the closed stream would fail and raise.
  if (finished_) return;
  // The input has already counted this frame as ended.
  Json line;
  // If the counter reads 1 here, the line describes frame 0, the value FeedFrame will see when
  // that frame begins.
  line["frame"] = engine_.GetInput().Frame() - 1;
  line["dt"] = engine_.GetClock().UnscaledDeltaTime();
  Json events = Json::array();
  for (const host::InputEvent& event : pending_) events.push_back(EventToJson(event));
  line["events"] = std::move(events);
  // Without this, the next frame's line would repeat these events.
  pending_.clear();
  out_ << line.dump() << '\n';
  ++frames_;
  Check();
}

void InputRecorder::Finish() {
  if (finished_) return;
  // Set before writing, so a second call does nothing even if this one raises.
  finished_ = true;
  Json end;
  end["end"] = true;
  end["frames"] = frames_;
  out_ << end.dump() << '\n';
  // Buffered text may fail only when it reaches the file, hence the check after the flush and
  // again after the close.
  out_.flush();
  Check();
  out_.close();
  Check();
}

void InputRecorder::Check() {
  if (out_.fail()) throw std::runtime_error(file_.string() + ": writing the input recording failed");
}

// --- Replay -------------------------------------------------------------------------------------

std::unique_ptr<InputReplay> InputReplay::Load(const std::filesystem::path& file) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) throw std::runtime_error(file.string() + ":0: cannot read the input recording (" + ec.message() + ")");
  if (size > MaxFileBytes) throw std::runtime_error(file.string() + ":0: too large for an input recording");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ":0: cannot read the input recording");
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.string());
}

std::unique_ptr<InputReplay> InputReplay::Parse(const std::string& text, const std::string& name) {
  auto replay = std::make_unique<InputReplay>();
  bool headerSeen = false, ended = false;
  int lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t newline = text.find('\n', at);
    size_t stop = newline == std::string::npos ? text.size() : newline;
    std::string line = text.substr(at, stop - at);
    at = newline == std::string::npos ? text.size() : newline + 1;
    ++lineNumber;
    LineReader reader(name, lineNumber);
    if (line.size() > MaxLineBytes) reader.Fail("line too long");
    if (line.empty()) continue;
    if (ended) reader.Fail("text after the end line");
    // With exceptions off, bad syntax gives a discarded value, which lets the reader report it
    // with its line number.
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object())
      reader.Fail(newline == std::string::npos ? "truncated line" : "not a JSON object");
    if (!headerSeen) {
      auto version = j.find("crumble-input");
      if (version == j.end()) reader.Fail("not an input recording (no \"crumble-input\" header)");
      if (*version != FormatVersion) reader.Fail("unsupported recording version " + version->dump());
      headerSeen = true;
      continue;
    }
    if (j.contains("end")) {
      int64_t frames = reader.Integer(j, "frames");
      // A recording with lines lost in the middle still has its end line; comparing counts catches
      // that.
      if (frames != replay->FrameCount())
        reader.Fail("the end line counts " + std::to_string(frames) + " frames, the file holds " +
                    std::to_string(replay->FrameCount()));
      ended = true;
      continue;
    }
    Frame frame;
    frame.index = reader.Integer(j, "frame");
    // Indices must strictly rise because the lookups below use binary search. Gaps are allowed.
    if (!replay->frames_.empty() && frame.index <= replay->frames_.back().index)
      reader.Fail("frame " + std::to_string(frame.index) + " does not follow frame " +
                  std::to_string(replay->frames_.back().index));
    frame.dt = reader.Number(j, "dt", 0.0f, MaxFrameSeconds);
    const Json& events = reader.Member(j, "events");
    if (!events.is_array()) reader.Fail("\"events\" must be an array");
    for (const Json& e : events) frame.events.push_back(ReadEvent(e, reader));
    replay->frames_.push_back(std::move(frame));
  }
  // Reached only when the text has no non-empty line, since a wrong first line has already failed.
  if (!headerSeen) throw std::runtime_error(name + ":1: empty: not an input recording");
  if (!ended)
    throw std::runtime_error(name + ":" + std::to_string(lineNumber) + ": truncated: the recording has no end line");
  return replay;
}

void InputReplay::Attach(host::Engine& engine) {
  // From here Pilot::Frame returns early, so it adds no events to the recorded ones.
  engine.GetInput().SetReplaying(true);
  std::weak_ptr<const void> life = alive_;
  engine.OnFrameBegin.Subscribe(life, [this, &engine] { FeedFrame(engine); });
}

void InputReplay::FeedFrame(host::Engine& engine) {
  host::Input& input = engine.GetInput();
  int64_t index = input.Frame();
  auto it =
      std::lower_bound(frames_.begin(), frames_.end(), index, [](const Frame& f, int64_t i) { return f.index < i; });
  // With frames 0, 1 and 3 recorded, a search for 2 lands on 3; the index test keeps those events
  // from being fed a frame early.
  if (it == frames_.end() || it->index != index) return;
  for (const host::InputEvent& event : it->events) input.FeedReplayed(event);
}

std::optional<float> InputReplay::FrameDuration(int64_t index) const {
  auto it =
      std::lower_bound(frames_.begin(), frames_.end(), index, [](const Frame& f, int64_t i) { return f.index < i; });
  // A missing frame gives no value rather than a neighbour's duration, leaving the choice to the
  // caller.
  if (it == frames_.end() || it->index != index) return std::nullopt;
  return it->dt;
}

}  // namespace crumble::app
