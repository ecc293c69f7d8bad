// A message service for tests: keeps every box and answers from a script.
#pragma once

#include "MessageService.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace novarel::platform {

struct RecordedMessage {
    QString text;
    MessageKind kind;
    int answer;
};

class RecordingMessageService : public MessageService {
public:
    int Show(const QString& text, MessageKind kind) override {
        int answer = DefaultAnswer(kind);
        if (!m_script.empty()) {
            answer = m_script.front();
            m_script.pop_front();
        }
        m_messages.push_back({text, kind, answer});
        if (m_onShow)
            m_onShow(m_messages.back());
        return answer;
    }

    // Answers for the next boxes, in order; after the script runs out, OK or No/Cancel.
    void Script(std::initializer_list<int> answers) { m_script.insert(m_script.end(), answers); }
    void OnShow(std::function<void(const RecordedMessage&)> callback) { m_onShow = std::move(callback); }

    const std::vector<RecordedMessage>& Messages() const { return m_messages; }
    QStringList Texts() const {
        QStringList texts;
        for (const auto& m : m_messages)
            texts << m.text;
        return texts;
    }
    void Clear() { m_messages.clear(); }

private:
    std::deque<int> m_script;
    std::vector<RecordedMessage> m_messages;
    std::function<void(const RecordedMessage&)> m_onShow;
};

// Installs a recorder for the life of the object and puts the previous service back afterwards.
class ScopedMessageRecorder {
public:
    ScopedMessageRecorder() : m_recorder(std::make_shared<RecordingMessageService>()) {
        m_previous = InstallMessageService(m_recorder);
    }
    ~ScopedMessageRecorder() { InstallMessageService(m_previous); }
    ScopedMessageRecorder(const ScopedMessageRecorder&) = delete;
    ScopedMessageRecorder& operator=(const ScopedMessageRecorder&) = delete;
    RecordingMessageService* operator->() { return m_recorder.get(); }
    RecordingMessageService& operator*() { return *m_recorder; }

private:
    std::shared_ptr<RecordingMessageService> m_recorder;
    std::shared_ptr<MessageService> m_previous;
};

} // namespace novarel::platform
