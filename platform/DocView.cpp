/*
 * Keeps both ends of the document/view link in step: a view is listed by one document at a time
 * and points back to it, and whichever of the two is destroyed first clears the other's end.
 * Neither owns the other.
 */
#include "DocView.h"

#include <algorithm>

namespace novarel::platform {

CDocument::~CDocument() {
    for (CView* view : m_views)
        view->m_document = nullptr;
}

void CDocument::AddView(CView* view) {
    if (view->m_document == this)
        return;
    // Leaves the old document first; otherwise its list would keep the view, and its broadcasts
    // would still reach it.
    if (view->m_document)
        view->m_document->RemoveView(view);
    m_views.push_back(view);
    view->m_document = this;
}

void CDocument::RemoveView(CView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    if (view->m_document == this)
        view->m_document = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, int hint) {
    // A copy, so that a view may detach itself while being told.
    const std::vector<CView*> views = m_views;
    for (CView* view : views)
        if (view != sender)
            view->OnUpdate(sender, hint);
}

void CDocument::SendInitialUpdate() {
    const std::vector<CView*> views = m_views;
    for (CView* view : views)
        view->OnInitialUpdate();
}

void CDocument::SetTitle(const QString& title) {
    m_title = title;
    emit TitleChanged(title);
}

CView::~CView() {
    if (m_document)
        m_document->RemoveView(this);
}

} // namespace novarel::platform
