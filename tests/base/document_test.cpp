/*
 * Checks fundo::Document, a document that can exist only once and whose views register themselves
 * when constructed and receive each hint sent by update_all_views. instance() points at the living
 * document and is null before it, after it, and when its construction throws. Views are told in
 * the order they were made, a view made or destroyed during a broadcast skips no other view, and a
 * view may outlive the document. Death tests run inside a scheduler sandbox and cover a second
 * document and a view made with no document.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fundo/document.h"
#include "support/scheduler_sandbox.h"

namespace {

struct Hint {
    int code;
};

class TestDocument : public fundo::Document<TestDocument, Hint> {
public:
    explicit TestDocument(bool fail = false)
    {
        if (fail)
            throw std::runtime_error("construction failed");
    }
};

// Records every hint it is told, under its name.
class RecordingView : public TestDocument::View {
public:
    RecordingView(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name)), journal_(journal)
    {}
    void update(const Hint& hint) override
    {
        journal_.push_back(name_ + std::to_string(hint.code));
    }

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

// It does not override update, so View must give update a body that accepts any hint.
class SilentView : public TestDocument::View {};

bool non_zero_exit(int status)
{
    // Any end other than exit code 0 counts, including death by a signal.
    return !testing::ExitedWithCode(0)(status);
}

TEST(Document, InstanceIsTheDocumentWhileItLives)
{
    EXPECT_EQ(TestDocument::instance(), nullptr);
    {
        TestDocument document;
        EXPECT_EQ(TestDocument::instance(), &document);
    }
    EXPECT_EQ(TestDocument::instance(), nullptr);
}

TEST(Document, ViewsGetHintsInRegistrationOrderWhileTheyLive)
{
    TestDocument document;
    std::vector<std::string> journal;
    auto a = std::make_unique<RecordingView>("A", journal);
    RecordingView b("B", journal);
    SilentView silent;
    document.update_all_views(Hint{9});
    // Destroying a view takes it off the list, so A misses hint 10.
    a.reset();
    document.update_all_views(Hint{10});
    EXPECT_EQ(journal, (std::vector<std::string>{"A9", "B9", "B10"}));
}

TEST(Document, ViewsMayComeAndGoDuringABroadcast)
{
    TestDocument document;
    std::vector<std::string> journal;
    std::unique_ptr<RecordingView> victim;
    std::unique_ptr<RecordingView> newcomer;

    // The first view destroys the second and creates a third while the hint goes round.
    class Meddler : public TestDocument::View {
    public:
        Meddler(std::vector<std::string>& journal, std::unique_ptr<RecordingView>& victim,
                std::unique_ptr<RecordingView>& newcomer)
            : journal_(journal), victim_(victim), newcomer_(newcomer)
        {}
        void update(const Hint& hint) override
        {
            journal_.push_back("M" + std::to_string(hint.code));
            victim_.reset();
            if (!newcomer_)
                newcomer_ = std::make_unique<RecordingView>("N", journal_);
        }

    private:
        std::vector<std::string>& journal_;
        std::unique_ptr<RecordingView>& victim_;
        std::unique_ptr<RecordingView>& newcomer_;
    };

    Meddler meddler(journal, victim, newcomer);
    victim = std::make_unique<RecordingView>("V", journal);
    RecordingView last("L", journal);
    document.update_all_views(Hint{1});
    document.update_all_views(Hint{2});
    // M destroys V before V's turn, so V is never called. N, made during hint 1, is told only from
    // hint 2, after the views that were there before it.
    EXPECT_EQ(journal, (std::vector<std::string>{"M1", "L1", "M2", "L2", "N2"}));
}

TEST(Document, FailedConstructionLeavesNoInstance)
{
    // The throw comes from TestDocument's body after the base is built. Unwinding the base clears
    // the instance, so a new document can be made afterwards.
    EXPECT_THROW(TestDocument(true), std::runtime_error);
    EXPECT_EQ(TestDocument::instance(), nullptr);
    TestDocument document;
    EXPECT_EQ(TestDocument::instance(), &document);
}

TEST(Document, ViewThatOutlivesTheDocumentIsDestroyedQuietly)
{
    auto document = std::make_unique<TestDocument>();
    std::vector<std::string> journal;
    RecordingView view("A", journal);
    // Destroying the document sends the remaining view no hint, and the view's later destruction
    // must not be fatal.
    document.reset();
    EXPECT_TRUE(journal.empty());
}

// The fatal reporter writes to the log, which reads the registry: both stay in a sandbox.
class DocumentDeathTest : public testing::Test {
protected:
    test_support::SchedulerSandbox sandbox_;
};

TEST_F(DocumentDeathTest, SecondDocumentIsFatal)
{
    TestDocument document;
    EXPECT_EXIT(TestDocument second, non_zero_exit,
                "Singleton::Singleton\\(\\): Singleton is already instantiated");
}

TEST_F(DocumentDeathTest, ViewWithoutDocumentIsFatal)
{
    std::vector<std::string> journal;
    EXPECT_EXIT(RecordingView view("A", journal), non_zero_exit, "Document does not exist");
}

} // namespace
