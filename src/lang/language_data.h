#pragma once

// The language dictionary and the font settings.
struct LanguageData {
};
