// Filling the printf-style texts of the language files (MSG0513, MSG1102, ...) without handing
// them to printf: a language file is data, and a wrong conversion in it must not crash anything.
#pragma once

#include <QString>
#include <QVariant>
#include <initializer_list>

namespace qm {

// Replaces each "%s" and "%d" of `format` (flags and widths allowed, e.g. "%5d") by the next of
// `args`, in order, and "%%" by "%". A conversion without an argument left becomes empty; any
// other conversion is kept as written.
QString FormatMessage(const QString& format, std::initializer_list<QVariant> args);

}  // namespace qm
