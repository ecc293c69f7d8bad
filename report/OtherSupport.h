// The Reports menu's "Other Support": the report dialog for the document's people and session.
#pragma once

#include "document/CPersonRec.h"

#include <QString>
#include <cstdint>
#include <map>

class QWidget;

namespace novarel {

class CDoc;

// Runs Generate Other Support Report: the person table gives the researchers to choose from, and
// the document's session the entries of the one chosen.
void OtherSupport(CDoc& doc, QWidget* parent);

// The PersId of the first person, in id order, whose full name is `name` with letter case
// ignored; -1 when nobody has it.
std::int32_t FindResearcher(const std::map<std::int32_t, CPersonRec>& persons, const QString& name);

} // namespace novarel
