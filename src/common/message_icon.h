#pragma once

namespace harvold {

// The icon of a message box. Boxes have none unless a message asks for one;
// questions carry the question icon.
enum class MessageIcon { None, Question, Warning, Information };

}  // namespace harvold
