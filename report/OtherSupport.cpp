#include "OtherSupport.h"

#include "COtherSupportDlg.h"
#include "SupportStore.h"
#include "document/CDoc.h"
#include "platform/DialogRunner.h"

namespace novarel {

std::int32_t FindResearcher(const std::map<std::int32_t, CPersonRec>& persons, const QString& name) {
    for (const auto& [id, person] : persons)
        if (person.FullName.compare(name, Qt::CaseInsensitive) == 0)
            return id;
    return -1;
}

void OtherSupport(CDoc& doc, QWidget* parent) {
    COtherSupportDlg dlg(parent);
    QStringList names;
    for (const auto& [id, person] : doc.m_Persons)
        names << person.FullName;
    dlg.SetResearchers(names);
    dlg.SetGatherer([&doc](const QString& researcher,
                           const SupportChoice& choice) -> std::optional<std::vector<SupportEntry>> {
        const std::int32_t personId = FindResearcher(doc.m_Persons, researcher);
        // A name nobody has gives a report with the name and no entries.
        if (personId < 0)
            return std::vector<SupportEntry>{};
        bool ok = true;
        std::vector<SupportEntry> entries =
            store::GatherSupport(doc.m_ADO, personId, researcher, choice, &ok);
        if (!ok)
            return std::nullopt;
        return entries;
    });
    platform::RunDialog(dlg);
}

} // namespace novarel
