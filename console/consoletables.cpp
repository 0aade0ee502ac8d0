/*
 * Holds the one set of tables that screens and cycle share, and keeps machine commands in order:
 * one in the slot, later ones queued behind it.
 */
#include "console/consoletables.h"


#include "platform/files/files.h"
#include "platform/text/text.h"

namespace consoletables {

namespace {
Tables& Storage() {
  static Tables t;
  return t;
}
}  // namespace

Tables& T() { return Storage(); }
void Reset() { Storage() = Tables{}; }

void PostCommand(int16_t code) {
  auto& t = T();
  // Posts still waiting send a new one to the queue even when the slot is free, so it cannot
  // overtake them.
  if (CommandSlot() > 0 || !t.PostedCommands.empty()) {
    // Without a running cycle nothing is taken: the waiting posts stay few.
    if (t.PostedCommands.size() >= 32) t.PostedCommands.pop_front();
    t.PostedCommands.push_back(code);
    return;
  }
  CommandSlot() = code;
}

void NextPostedCommand() {
  auto& t = T();
  if (CommandSlot() > 0 || t.PostedCommands.empty()) return;
  CommandSlot() = t.PostedCommands.front();
  t.PostedCommands.pop_front();
}

std::string DefaultOperatorPassword() {
  return files::ConfigLine("console-password.txt", kDefaultOperatorPassword);
}

}  // namespace consoletables
