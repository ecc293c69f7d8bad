// The IRB command: the register of IRB approvals, opened on those of the last two years.
#pragma once

#include <QDate>
#include <QString>

class QWidget;

namespace novarel {

class CDoc;

// Runs the register for the document. A click on a row loads that row's project while the register
// stays open; afterwards the current project's personnel is read again.
void IrbRegister(CDoc& doc, QWidget* parent);

// The register's first value: the day two years before, month/day/year without leading zeros.
QString TwoYearsBack(QDate today);

} // namespace novarel
