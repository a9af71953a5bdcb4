// One fuzzing session: a messenger that loads the plug-in through its export
// and then, as the input says, sends it host messages, acts as the user on
// its windows, lets time pass on the virtual clock, changes its own answers
// and settings and damages the plug-in's files. Ends with the host's final
// release in whatever state the plug-in is.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host.h"
#include "input.h"
#include "install.h"
#include "platform/types.h"

namespace orbuno::fuzz {

class Session {
 public:
  explicit Session(PluginInstall& install);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Plays the script to its end.
  void Run(Input& in);

 private:
  // A host message read from the script, with the records its addresses
  // point at (set when it is delivered).
  struct Message {
    HostMessage message{};
    std::int32_t rect[4] = {};
    std::int32_t point[2] = {};
    std::u16string language;
  };

  void Step(Input& in);
  Message ReadMessage(Input& in, std::int32_t msg);
  void Deliver(Message& message);
  void SendHostMessage(Input& in);
  void CallBackLater(Input& in);
  HostWord Value(Input& in);
  HostWord KnownId(std::uint8_t pick) const;
  std::u16string Language(Input& in);
  void Click(Input& in);
  void Type(Input& in);
  void PressEnter(Input& in);
  void ChooseFromMenu(Input& in);
  void Choose(Input& in);
  void PressEscape(Input& in);
  void AnswerNextDialog(Input& in);
  void CloseWindow(Input& in);
  void LetTimePass(Input& in);
  void ChangeSetting(Input& in);
  void Reload(Input& in);
  void SetNextId(Input& in);
  void SetHostLanguage(Input& in);
  // After every step: what the user was shown is the plug-in's.
  void CheckMessageBoxes();
  // After the final release: nothing of the plug-in is left on screen.
  void CheckNothingLeft() const;

  PluginInstall& install_;
  std::filesystem::path previousDir_;
  std::unique_ptr<host::Host> host_;
  platform::NativeHandle surface_;
  std::optional<Message> callBack_;  // sent from inside the plug-in's next message...
  std::int32_t callBackOn_ = 0;     // ...of this number
  std::size_t boxesSeen_ = 0;
  bool settingsAvailable_ = true;
};

}  // namespace orbuno::fuzz
