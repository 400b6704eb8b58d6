#pragma once

#include <QString>

namespace vel {
// Registers the embedded fonts (Vazirmatn for Persian). Returns the family
// name of the Persian face, empty when it could not be loaded.
QString loadAppFonts();
} // namespace vel
