// A calculation pass that takes long, opened in the real window: the busy box comes up
// over the window, Esc or its "Detener" button ends the script running and the ones not
// yet started, and the window goes on with what was computed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/Glaser.h"
#include "scripting/Calculator.h"
#include "viewer/CalculationWatch.h"
#include "viewer/PelmoraMain.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

using test::Recorder;

constexpr const char* kEndless = "begin while True do ; end.";

// One sheet with a calculator per script, in order.
QString WriteCalculated(const QString& path, const std::vector<std::pair<std::string, std::string>>& calculators) {
  auto doc = test::MakeDocument(1);
  for (const auto& [name, script] : calculators) {
    auto calc = std::make_unique<TGCalc>(name);
    calc->Script = script;
    calc->AddVar("X")->SetValueText("0");
    calc->NeedsRun = false;  // saved as set up; the scripts run once opened
    doc->Sheet(0)->AddObject(std::move(calc));
  }
  return test::WriteDocument(*doc, path);
}

double CalculatorX(TGPagina& doc, int index) {
  auto* calc = dynamic_cast<TGCalc*>(doc.Sheet(0)->Object(index));
  return calc ? std::get<double>(calc->Vars[0]->Value) : -1;
}

TEST(StopCalculation, EscOrDetenerEndsTheRunAndTheWindowGoesOn) {
  enum class Way { Esc, Button };
  for (const Way way : {Way::Esc, Way::Button}) {
    SCOPED_TRACE(way == Way::Esc ? "Esc" : "Detener");
    Recorder().Clear();
    QTemporaryDir dir;
    // A quick calculator, then two that never end: the second must not even start.
    const QString endless = WriteCalculated(dir.filePath("bucle.vxg"),
                                            {{"CALC1", "X := 7;"}, {"CALC2", kEndless}, {"CALC3", kEndless}});
    const QString quick = WriteCalculated(dir.filePath("rapido.vxg"), {{"CALC1", "X := 3;"}});
    // Should the stop not work, the calculators' own time-out ends them, with a message.
    ProgramContext context = CoreContext();
    context.scripts.calculatorTimeout = 30;
    test::FakeLauncher launcher;
    TFPelmora w(context, {}, &launcher);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.FirstActivationPending(); }, 2000));
    ASSERT_TRUE(w.OpenDocument(quick));
    const double zoom = w.Surface().Zoom;

    TCalculationWatch& watch = w.CalculationWatch();
    int shown = 0;
    bool checked = false;
    QObject::connect(&watch, &TCalculationWatch::BusyShown, &w, [&] {
      if (++shown > 1) return;
      // From an event, as the reader would act: the box is up and events flow.
      QTimer::singleShot(50, &w, [&] {
        TBusyBox* box = watch.BusyBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(QApplication::activeModalWidget(), box);
        EXPECT_EQ(box->StopButton()->text(), QStringLiteral("Detener"));
        EXPECT_TRUE(w.CalculationRunning());
        // Nothing reaches the document in use: keys to the window are held off by the box,
        // and what a timer or a changed file would call waits.
        int redrawn = 0;
        const auto counter = QObject::connect(&w, &TFPelmora::Redrawn, [&] { ++redrawn; });
        QTest::keyClick(w.windowHandle(), Qt::Key_Plus);
        QTest::keyClick(w.windowHandle(), Qt::Key_F5);
        w.Redraw();
        EXPECT_FALSE(w.Reload());
        EXPECT_FALSE(w.OpenDocument(quick));
        QObject::disconnect(counter);
        EXPECT_EQ(redrawn, 0);
        EXPECT_DOUBLE_EQ(w.Surface().Zoom, zoom);
        EXPECT_EQ(QFileInfo(QString::fromStdString(w.Document().FileName())).fileName(), QStringLiteral("bucle.vxg"));
        if (way == Way::Esc) QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        else QTest::mouseClick(box->StopButton(), Qt::LeftButton);
        EXPECT_FALSE(box->StopButton()->isEnabled());
        checked = true;
      });
    });

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(w.OpenDocument(endless));
    // Ended by the stop, before the time-out could end even the first endless calculator.
    EXPECT_LT(clock.elapsed(), 30 * 1000);
    EXPECT_TRUE(checked);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(w.CalculationRunning());
    EXPECT_FALSE(watch.BusyBox()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("bucle.vxg - Página 1 de 1 (cálculo detenido)"));
    // What was computed before the stop stays; no code window, no box about the stop.
    EXPECT_EQ(CalculatorX(w.Document(), 1), 7);
    EXPECT_TRUE(Recorder().entries.empty()) << Recorder().Texts()[0];

    // The window takes keys again, and the next document computes as always.
    QTest::keyClick(w.windowHandle(), Qt::Key_Plus);
    EXPECT_GT(w.Surface().Zoom, zoom);
    ASSERT_TRUE(w.OpenDocument(quick));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("rapido.vxg - Página 1 de 1"));
    EXPECT_EQ(CalculatorX(w.Document(), 1), 3);
    EXPECT_EQ(shown, 1) << "a short pass puts up no box";
    EXPECT_TRUE(Recorder().entries.empty());
  }
}

}  // namespace
}  // namespace pel
