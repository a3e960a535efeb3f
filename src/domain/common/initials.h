#pragma once

#include <QString>

namespace velora {

// Up to two initials of a name: the first letter of each of its first words
// that has one. Letters keep their case; a blank name gives "".
QString initialsOf(const QString& name);

// The first real letter of a word with its own diacritics: leading blanks,
// controls, direction marks, isolates, tatweel and stray diacritics are
// skipped. "" when the word has none.
QString firstLetter(const QString& word);

}  // namespace velora
