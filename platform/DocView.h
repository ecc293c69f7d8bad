// The document/view update broadcast: a document keeps its views and tells them to update.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

namespace novarel::platform {

class CView;

class CDocument : public QObject {
    Q_OBJECT
public:
    ~CDocument() override;

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& Views() const { return m_views; }

    // Calls every view's update handler with the hint, except the sender's.
    void UpdateAllViews(CView* sender, int hint);
    // Runs each view's initial update; done after each new document.
    void SendInitialUpdate();

    const QString& GetTitle() const { return m_title; }
    void SetTitle(const QString& title);

signals:
    void TitleChanged(const QString& title);

private:
    std::vector<CView*> m_views;
    QString m_title;
};

class CView {
public:
    virtual ~CView();
    CDocument* GetDocument() const { return m_document; }

    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }
    virtual void OnUpdate(CView* sender, int hint) = 0;

private:
    friend class CDocument;
    CDocument* m_document = nullptr;
};

} // namespace novarel::platform
