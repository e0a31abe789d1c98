// The launch event: what one program of the suite hands a running
// application (a device and an action), sent over the application's socket
// (EventSocket.h). A class, an ID and typed parameters under four-character
// keywords: texts ("TEXT", "utf8") and lists of texts ("list").
#ifndef TRV_LAUNCHEVENT_LAUNCHEVENT_H
#define TRV_LAUNCHEVENT_LAUNCHEVENT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace launchevent {

inline constexpr std::string_view kCoreEventClass = "aevt";
inline constexpr std::string_view kOpenApplication = "oapp";
inline constexpr std::string_view kReopenApplication = "rapp";
inline constexpr std::string_view kDirectObject = "----";
inline constexpr std::string_view kTypeText = "TEXT";
inline constexpr std::string_view kTypeUTF8 = "utf8";
inline constexpr std::string_view kTypeList = "list";

// What the decoder accepts at most: an encoded event, its parameters, the
// items of one list. A list holds texts only.
inline constexpr std::size_t kMaxEventBytes = 64 * 1024;
inline constexpr std::size_t kMaxParameters = 16;
inline constexpr std::size_t kMaxListItems = 64;

struct Parameter {
  std::string keyword;             // four characters
  std::string type;                // "TEXT", "utf8" or "list"
  std::string text;                // a text's bytes (UTF-8); empty for a list
  std::vector<std::string> items;  // a list's texts, in order
};

struct Event {
  std::string eventClass;
  std::string eventID;
  std::vector<Parameter> parameters;

  // The first parameter under the keyword, or null.
  const Parameter* Find(std::string_view keyword) const;
  void AddText(std::string_view keyword, std::string_view text, std::string_view type = kTypeUTF8);
  void AddList(std::string_view keyword, std::vector<std::string> items);
};

// The bytes of an event. Codes and keywords must be four characters.
std::string Encode(const Event& event);

// Reads an encoded event. False, with the reason in `error`, for bytes that
// are truncated, oversized, of an unknown type, not UTF-8 or carry more
// parameters or items than the bounds above.
bool Decode(const std::uint8_t* data, std::size_t size, Event& event, std::string& error);

bool IsUTF8(std::string_view text);

}  // namespace launchevent

#endif
