/*
 * Connects the template-built startup dialog to its StartupDialogModel. The constructor sets
 * texts, lists and states from the model; after that each click on a numbered button, each field
 * edit and each list choice goes to the model, and showModel copies the model's enabled, checked
 * and text states back. A language choice re-sets every text and lays the controls out again, so
 * longer translations get room. Quit, Go and closing end the dialog with the results StartupQuit,
 * StartupGo and StartupClosed.
 */
#include "ui/startup_dialog.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

QFont StartupDialog::dialogFont() { return templateFont(startupDialogTemplate().fontPoints); }

StartupDialog::StartupDialog(StartupDialogServices services, QWidget* parent)
    : TemplateDialog(startupDialogTemplate(), parent), services_(std::move(services)), model_(services_)
{
    setModal(true);
    // model_ was built from services_, which is declared before it and so already holds the moved
    // services; initialise runs before any text or state is shown.
    model_.initialise();
    applyLanguageToDialog();
    setControlText(IdBuildLine, StartupDialogModel::buildLine());
    fillLists();
    showModel();
    // Signals are connected only after the lists and fields hold their first values, so that
    // filling them does not feed selections and texts back into the model.
    connectControls();
    // The lists have their entries now; make room for them as for the texts.
    layoutControls();
}

void StartupDialog::fillLists()
{
    QComboBox* msaa = list(IdMsaaList);
    msaa->addItems(model_.msaaEntries());
    msaa->setCurrentIndex(model_.msaaSelection());
    QComboBox* languages = list(IdLanguageList);
    languages->addItems(model_.languageEntries());
    languages->setCurrentIndex(model_.languageSelection());
}

void StartupDialog::connectControls()
{
    for (const PlacedControl& control : controls()) {
        const int id = control.entry->id;
        if (id == IdNone)
            continue;
        if (auto* target = qobject_cast<QAbstractButton*>(control.widget))
            connect(target, &QAbstractButton::clicked, this, [this, id] { onClicked(id); });
        if (auto* edit = qobject_cast<QLineEdit*>(control.widget))
            connect(edit, &QLineEdit::textChanged, this, [this, id](const QString& text) { model_.setFieldText(id, text); });
    }
    connect(list(IdMsaaList), &QComboBox::currentIndexChanged, this, [this](int index) { model_.selectMsaa(index); });
    connect(list(IdLanguageList), &QComboBox::currentIndexChanged, this, [this](int index) {
        model_.selectLanguage(index);
        applyLanguageToDialog();
    });
}

void StartupDialog::showModel()
{
    for (const PlacedControl& control : controls()) {
        const int id = control.entry->id;
        if (id == IdNone)
            continue;
        control.widget->setEnabled(model_.isEnabled(id));
        if (auto* target = qobject_cast<QAbstractButton*>(control.widget); target && target->isCheckable())
            target->setChecked(model_.isChecked(id));
        // Comparing first keeps setText from emitting textChanged, which would feed the same text
        // straight back to the model.
        if (auto* edit = qobject_cast<QLineEdit*>(control.widget); edit && edit->text() != model_.fieldText(id))
            edit->setText(model_.fieldText(id));
    }
}

void StartupDialog::applyLanguageToDialog()
{
    for (const auto& entry : model_.languages().activeLanguageTable)
        setControlText(entry->control, entry->text);
    setWindowTitle(model_.title());
    layoutControls();
}

void StartupDialog::onClicked(int id)
{
    const StartupAction action = model_.click(id, [this] {
        // The check blocks the dialog for seconds; say so before it starts.
        setControlText(IdGo, QStringLiteral("Please wait for 5 sec..."));
        button(IdGo)->repaint();
    });
    // A click can change other controls' states, so all of them are shown again before the dialog
    // may close.
    showModel();
    if (action == StartupAction::Quit)
        done(StartupQuit);
    else if (action == StartupAction::Go)
        done(StartupGo);
}

void StartupDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Closing the window gives its own result, apart from the one that Escape and the Quit button
    // give.
    done(StartupClosed);
}

void StartupDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is the dialog's cancel command, which "Quit" answers.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        onClicked(IdQuit);
        return;
    }
    QDialog::keyPressEvent(event);
}
