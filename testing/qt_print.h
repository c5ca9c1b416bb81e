// Lets GoogleTest print Qt strings in its failure messages.
#ifndef QUILLANE_TESTING_QT_PRINT_H_
#define QUILLANE_TESTING_QT_PRINT_H_

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

#endif  // QUILLANE_TESTING_QT_PRINT_H_
