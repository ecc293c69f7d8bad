/*
 * Runs the Other Support dialog over a document and supplies its database reads as callbacks. The
 * dialog is given the names in doc.m_Persons; the gatherer turns a chosen name back into an id
 * through FindResearcher and fetches that person's entries, and the details reader looks up
 * further figures for a list of entries. Both capture doc by reference, so it has to outlive the
 * dialog's run. Layout and place are loaded from the settings beforehand and saved only when the
 * dialog is accepted.
 */
#include "OtherSupport.h"

#include "COtherSupportDlg.h"
#include "CurrentSupport.h"
#include "SupportStore.h"
#include "document/CDoc.h"
#include "platform/DialogRunner.h"
#include "platform/Settings.h"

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
        // A failed read drops even the entries that did arrive, so a partial list is not taken for
        // the whole; an empty vector means that nothing was found.
        if (!ok)
            return std::nullopt;
        return entries;
    });
    dlg.SetDetailsReader([&doc](const std::vector<SupportEntry>& entries)
                             -> std::optional<std::map<std::int32_t, report::SupportDetails>> {
        auto details = store::ReadSupportDetails(doc.m_ADO, entries);
        if (details.IsFailed())
            return std::nullopt;
        return std::move(details.Value());
    });
    // The layout stays as the person last chose it; the continuation page until then.
    const int layout = platform::Setting({}, QString::fromLatin1(report::kLayoutSetting)).toInt();
    // Any number but CurrentLayout becomes ContinuationPage, so a stale setting cannot select a
    // layout that does not exist.
    dlg.SetLayout(layout == COtherSupportDlg::CurrentLayout ? COtherSupportDlg::CurrentLayout
                                                            : COtherSupportDlg::ContinuationPage);
    dlg.SetPlace(platform::Setting({}, QString::fromLatin1(report::kPlaceSetting)).toString());
    if (platform::RunDialog(dlg) != QDialog::Accepted)
        return;
    const auto settings = platform::OpenSettings();
    settings->setValue(QString::fromLatin1(report::kLayoutSetting), static_cast<int>(dlg.ChosenLayout()));
    settings->setValue(QString::fromLatin1(report::kPlaceSetting), dlg.Place());
}

} // namespace novarel
