// What the scripts of one document may spend together: the objects they draw count
// against what a run may hold, and the sheets they pass onto stop where a file's would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "objects/ReadLimits.h"
#include "scripting/Calculator.h"
#include "support/Encoding.h"

namespace pel {
namespace {

class ScriptBudget : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Recorder().Clear();
    context_.runLimits.engineMemory = size_t{8} << 20;
    context_.scripts.showCodeErrors = [this](const std::string&, const std::string&, const std::string& messages) {
      errors_ += messages;
    };
    doc_ = std::make_unique<TGPagina>(context_);
    doc_->AddSheet(0);
  }
  void RunCalc(const std::string& script) {
    auto calc = std::make_unique<TGCalc>("C");
    calc->Script = Doc(script);
    calc->SetOwner(doc_.get());
    doc_->Sheet(0)->AddObject(std::move(calc));
    doc_->NeedsRecalc = true;
    doc_->UpdateCalculations();
  }

  ProgramContext context_ = CoreContext();
  std::unique_ptr<TGPagina> doc_;
  std::string errors_;
};

// Points, paragraphs and objects live outside the engine, where its own ceiling would not
// see them.
TEST_F(ScriptBudget, WhatAScriptDrawsCountsAgainstWhatItsRunMayHold) {
  for (const char* loop : {"A := Dibuja(CALC, 'POLILINEA', '(0,0)', '', ''); while True do AddPto(CALC, A, 1, 1);",
                           "A := Dibuja(CALC, 'PARRAFO', '(0,0) (5,0) (0,3)', '', '0'); "
                           "while True do PonLinea(CALC, A, StringOfChar('x', 1000));",
                           "while True do Dibuja(CALC, 'TEXTO', '(1,1)', StringOfChar('x', 1000), '0');"}) {
    errors_.clear();
    RunCalc(std::string("var A: Integer; begin ") + loop + " end.");
    EXPECT_THAT(errors_, ::testing::HasSubstr("memoria agotada: el cálculo supera el límite de 8 MB"))
        << loop;
  }
}

TEST_F(ScriptBudget, PassedPagesStopAtTheSheetsAFileMayHave) {
  while (doc_->SheetCount() < kMaxSheets - 2) doc_->AddSheet(0);
  RunCalc("var i: Integer; begin for i := 1 to 20 do begin "
          "Dibuja(CALC, 'LINEA', '(1,1) (2,2)', '', ''); PasaPag(CALC, 'P' + IntToStr(i)); end; end.");
  EXPECT_LE(doc_->SheetCount(), kMaxSheets);
  EXPECT_EQ(test::Recorder().Texts(),
            std::vector<std::string>{"Los cálculos del documento crean más de 10000 hojas: lo que no cabe en ellas no "
                                     "se muestra."});
}

}  // namespace
}  // namespace pel
