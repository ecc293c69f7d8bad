// The History and Export Log commands: the records read from the database, then shown in the
// History window.
#pragma once

#include <QString>
#include <cstdint>

class MyADO;
class QWidget;

namespace novarel {

// The recorded changes of the project (`what` names it: "Project 812"); `note` is shown under the
// count. Says so when they cannot be read.
void ShowProjectHistory(MyADO& ado, QWidget* parent, std::int32_t projectId, const QString& what,
                        const QString& note = {});
// The recorded changes of the person's record, efforts and effort history (`name` names the person).
void ShowPersonHistory(MyADO& ado, QWidget* parent, std::int32_t persId, const QString& name);
// The log of subject exports (administrators only: the database refuses anyone else).
void ShowExportLog(MyADO& ado, QWidget* parent);

} // namespace novarel
