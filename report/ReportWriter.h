// Writes the Other Support report as rich text: the template (fonts, colours, styles, page set-up
// and the start of the page header), then the rest of the header with the researcher's name, the
// page footer and one block per entry.
#pragma once

#include "SupportEntry.h"

#include <QString>
#include <vector>

class QIODevice;

namespace novarel::report {

inline constexpr const char* kTemplateFileName = "OtherSupportTemplate.rtf";
inline constexpr const char* kTemplateSetting = "ReportTemplate";
inline constexpr const char* kNoTemplateMessage = "Unable to open source file!";

// The template installed with the program: beside it (as built), else in the data folder of an
// installation (<prefix>/share/novarel for <prefix>/bin). When neither exists, the first.
QString DefaultTemplatePath();
// The setting ReportTemplate, or the installed template when the setting is empty.
QString TemplatePath();

enum class TemplateCopy {
    Copied,
    Unreadable,  // the template cannot be read: "Unable to open source file!" has been shown
    WriteFailed, // the report could not be written (a full disk)
};
// Copies the template into the report, line ends as CR LF.
TemplateCopy CopyTemplate(QIODevice& report);

// Writes everything after the template, the researcher's name in upper case. False when writing
// failed.
bool WriteReport(QIODevice& report, const QString& researcher, const std::vector<SupportEntry>& entries);

} // namespace novarel::report
