// Runs a stretch of a test under another locale: the C library's and Qt's default, both put back
// afterwards. The test mains pin the C locale; cases that must hold under a comma-decimal locale
// switch on purpose.
#pragma once

#include <QLocale>
#include <clocale>
#include <string>

namespace test {

class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : m_saved(std::setlocale(LC_ALL, nullptr)), m_savedQt(QLocale()) {
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
        const std::string qtName(name);
        QLocale::setDefault(QLocale(QString::fromStdString(qtName.substr(0, qtName.find('.')))));
    }
    ~ScopedLocale() {
        std::setlocale(LC_ALL, m_saved.c_str());
        QLocale::setDefault(m_savedQt);
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool Ok() const { return m_ok; }

private:
    std::string m_saved;
    QLocale m_savedQt;
    bool m_ok = false;
};

} // namespace test
