/*
 * Checks which views a CDocument tells of an update, and in what order. The views of a test write
 * their id and the hint into one shared Log, so a single comparison covers both.
 */
#include "platform/DocView.h"

#include <gtest/gtest.h>
#include <vector>

using namespace novarel;

using namespace platform;

namespace {
struct Log {
    std::vector<std::pair<int, int>> calls; // (view id, hint); hint -1 = initial update
};

class TestView : public CView {
public:
    TestView(int id, Log& log) : m_id(id), m_log(log) {}
    void OnInitialUpdate() override { m_log.calls.push_back({m_id, -1}); }
    void OnUpdate(CView*, int hint) override { m_log.calls.push_back({m_id, hint}); }

private:
    int m_id;
    // Held by reference, so the log must be declared before the views that write to it.
    Log& m_log;
};
} // namespace

TEST(DocView, UpdateAllViewsTellsEveryViewButTheSender) {
    Log log;
    CDocument doc;
    // Declared after the document, the views are destroyed first, while it still exists for them
    // to leave.
    TestView a(1, log), b(2, log), c(3, log);
    doc.AddView(&a);
    doc.AddView(&b);
    doc.AddView(&c);

    doc.UpdateAllViews(nullptr, 20);
    doc.UpdateAllViews(&b, 1);
    EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{1, 20}, {2, 20}, {3, 20}, {1, 1}, {3, 1}}));
}

TEST(DocView, InitialUpdateRunsForEachViewEachTime) {
    Log log;
    CDocument doc;
    TestView a(1, log), b(2, log);
    doc.AddView(&a);
    doc.AddView(&b);
    doc.SendInitialUpdate();
    doc.SendInitialUpdate();
    EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{1, -1}, {2, -1}, {1, -1}, {2, -1}}));
}

TEST(DocView, DestroyedViewLeavesTheDocument) {
    Log log;
    CDocument doc;
    TestView a(1, log);
    doc.AddView(&a);
    {
        TestView gone(2, log);
        doc.AddView(&gone);
        EXPECT_EQ(doc.Views().size(), 2u);
    }
    EXPECT_EQ(doc.Views().size(), 1u);
    // A pointer kept to the destroyed view would be called here.
    doc.UpdateAllViews(nullptr, 2);
    EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{1, 2}}));
}
