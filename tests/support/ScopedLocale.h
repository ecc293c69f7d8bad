// Runs a stretch of a test under another locale, put back afterwards: the C library's, and Qt's
// default where the test links Qt. The Qt test mains pin the C locale; cases that must hold under a
// comma-decimal locale switch on purpose.
#pragma once

#include <clocale>
#include <string>
#ifdef QT_CORE_LIB
#include <QLocale>
#endif

namespace novarel::test {

class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : m_saved(std::setlocale(LC_ALL, nullptr)) {
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
#ifdef QT_CORE_LIB
        const std::string qtName(name);
        QLocale::setDefault(QLocale(QString::fromStdString(qtName.substr(0, qtName.find('.')))));
#endif
    }
    ~ScopedLocale() {
        std::setlocale(LC_ALL, m_saved.c_str());
#ifdef QT_CORE_LIB
        QLocale::setDefault(m_savedQt);
#endif
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool Ok() const {
        return m_ok;
    }

private:
    std::string m_saved;
#ifdef QT_CORE_LIB
    QLocale m_savedQt;
#endif
    bool m_ok = false;
};

} // namespace novarel::test
