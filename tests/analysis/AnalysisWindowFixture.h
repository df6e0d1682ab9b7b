#pragma once

#include "analysis/RAWWestContainer.h"
#include "analysis/RegexCmdTreeView.h"
#include "analysis/RegexWindowFast.h"
#include "analysis/regexSearchReplaceWestBottomContainer.h"
#include "platform/widgets/TestModalService.h"
#include "run/widgets/ResultsProgress.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// An analysis window shown with the modal double installed. A run's progress window closes itself
// once the run is done; the fixture waits for that and notes whether it happened.
class AnalysisWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        modal->onShowModal = [this](QWidget* shown) {
            onShown(shown);
            if (dynamic_cast<ResultsProgress*>(shown))
                progressClosedByRun = QTest::qWaitFor([shown] { return !shown->isVisible(); }, 60000);
        };
        previousCompileErrorReporter = RegexWindowFast::installCompileErrorBox();
        window = std::make_unique<RegexWindowFast>();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        RegexDescriptor::setCompileErrorReporter(std::move(previousCompileErrorReporter));
    }

    // Sees every modal window before the fixture does.
    virtual void onShown(QWidget*) {}

    RegexCmdTreeView* tree() const { return window->getRegexCmdTree(); }
    TreeViewNode* rootFile() const { return tree()->RootNode(0); }
    regexSearchReplaceWestBottomContainer* lower() const
    {
        return window->WestContainerInst()->regexSearchReplaceWestBottomContainerInst();
    }
    RAWWestTopContainer* top() const { return window->WestContainerInst()->RAWWestTopContainerInst(); }

    ScopedModalService modal;
    // The progress window's ticks come at once: a run does not wait seconds for the one that finds
    // "Done".
    ResultsProgress::ScopedPollPeriods quickTicks{{1, 5}};
    bool progressClosedByRun = false;
    RegexDescriptor::CompileErrorReporter previousCompileErrorReporter;
    std::unique_ptr<RegexWindowFast> window;
};
