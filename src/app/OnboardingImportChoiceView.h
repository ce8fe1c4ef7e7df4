#pragma once

#include "widgets/Sheet.h"

// The sheet after the first patient was created: import documents or enter entries by hand. It has no
// way to close of its own (Escape and the window's close do nothing); the window closes it on a choice.
class OnboardingImportChoiceView final : public Sheet
{
    Q_OBJECT

public:
    explicit OnboardingImportChoiceView(const QString &patientName, QWidget *parent = nullptr);

Q_SIGNALS:
    void importChosen();
    void manualChosen();
};
