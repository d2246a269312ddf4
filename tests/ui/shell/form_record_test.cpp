// Where every built form's controls are and what they show, in both editions
// and both languages, at the size the window takes on this desktop: the
// record must match the one kept in form_records/, so a change in how forms
// are built is seen to move nothing. With TORVIN_WRITE_FORM_RECORD set the
// record is taken anew into the source tree instead.
#include "support/form_record.h"
#include "support/form_walk.h"
#include "support/test_paths.h"
#include "ui/map/frm_retta.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/startup/frm_lingua.h"
#include "ui/startup/frm_prima.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One form as recorded in one state of the walk.
struct RecordedForm {
    QString key; // "<state> / <form>"
    QStringList lines;
};
using Record = QList<RecordedForm>;

constexpr QLatin1StringView BlockStart("== ");
constexpr QLatin1StringView SameAs("same as ");

QString formName(const QString& key) { return key.section(QStringLiteral(" / "), 1); }

// A form that records as it did in a block written in full before is written
// as a reference to that block, so the bars shown with every page are kept once.
QStringList recordText(const Record& record)
{
    QHash<QString, QList<const RecordedForm*>> written;
    QStringList text;
    for (const RecordedForm& form : record) {
        text << BlockStart + form.key;
        QList<const RecordedForm*>& earlier = written[formName(form.key)];
        const auto same = std::find_if(earlier.cbegin(), earlier.cend(),
                                       [&](const RecordedForm* e) { return e->lines == form.lines; });
        if (same != earlier.cend()) {
            text << SameAs + (*same)->key;
            continue;
        }
        text << form.lines;
        earlier << &form;
    }
    return text;
}

Record parseRecord(const QStringList& text)
{
    Record record;
    QHash<QString, QStringList> full;
    for (const QString& line : text) {
        if (line.startsWith(BlockStart)) {
            record.append({line.mid(BlockStart.size()), {}});
        } else if (!record.isEmpty() && line.startsWith(SameAs)) {
            record.last().lines = full.value(line.mid(SameAs.size()), {QStringLiteral("(missing ") + line + u')'});
        } else if (!record.isEmpty()) {
            record.last().lines << line;
            full[record.last().key] = record.last().lines;
        }
    }
    return record;
}

// The first differing lines of each form that differs, each as it was and as it is.
QStringList differences(const Record& expected, const Record& actual)
{
    constexpr int LinesShown = 3;
    constexpr int FormsShown = 12;
    QStringList found;
    QHash<QString, const RecordedForm*> byKey;
    for (const RecordedForm& form : actual)
        byKey.insert(form.key, &form);
    QStringList expectedKeys;
    for (const RecordedForm& form : expected) {
        expectedKeys << form.key;
        const RecordedForm* now = byKey.value(form.key);
        if (!now) {
            found << QStringLiteral("%1: no longer recorded").arg(form.key);
            continue;
        }
        if (form.lines == now->lines)
            continue;
        QString report = form.key + u':';
        int shown = 0;
        for (qsizetype i = 0; i < std::max(form.lines.size(), now->lines.size()) && shown < LinesShown; ++i) {
            const QString was = form.lines.value(i, QStringLiteral("(none)"));
            const QString is = now->lines.value(i, QStringLiteral("(none)"));
            if (was == is)
                continue;
            report += QStringLiteral("\n  - ") + was + QStringLiteral("\n  + ") + is;
            ++shown;
        }
        found << report;
    }
    for (const RecordedForm& form : actual) {
        if (!expectedKeys.contains(form.key))
            found << QStringLiteral("%1: newly recorded").arg(form.key);
    }
    if (found.size() > FormsShown) {
        const qsizetype more = found.size() - FormsShown;
        found = found.mid(0, FormsShown);
        found << QStringLiteral("... and %1 more forms").arg(more);
    }
    return found;
}

QStringList readLines(const QString& path, bool& found)
{
    QFile file(path);
    found = file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!found)
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool writeLines(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    return file.flush();
}

class FormRecord : public FormWalkTest {
protected:
    void recordForm(const QString& state, const QWidget& form)
    {
        record.append({state + QStringLiteral(" / ") + formNameOf(form), formRecord(form)});
    }

    // The correction line page sets its arrows on a tick of its own every
    // 200 ms; one tick run here leaves them as every later one does, so the
    // record does not hang on whether a tick has come yet.
    void settleOwnTicks()
    {
        if (auto* line = window->findChild<FrmRetta*>(); line && line->isVisible())
            line->Timer1_Timer();
    }

    // The main window's own frame and each child form it shows.
    void recordWindow(const QString& state)
    {
        QApplication::processEvents();
        settleOwnTicks();
        record.append({state + QStringLiteral(" / (window)"),
                       {QStringLiteral("window %1x%2 client %3,%4 %5x%6")
                            .arg(window->width()).arg(window->height())
                            .arg(window->clientArea()->x()).arg(window->clientArea()->y())
                            .arg(window->clientArea()->width()).arg(window->clientArea()->height())}});
        for (const QObject* child : window->clientArea()->children()) {
            const auto* form = qobject_cast<const QWidget*>(child);
            if (form && !form->isWindow() && form->isVisible())
                recordForm(state, *form);
        }
    }

    // The windows besides the main one, in the order of their names, then hidden.
    void recordToolWindows(const QString& state)
    {
        QApplication::processEvents();
        QList<QWidget*> shown = shownToolWindows();
        std::stable_sort(shown.begin(), shown.end(), [](const QWidget* a, const QWidget* b) {
            return std::pair(a->objectName(), QString::fromLatin1(a->metaObject()->className()))
                < std::pair(b->objectName(), QString::fromLatin1(b->metaObject()->className()));
        });
        ASSERT_FALSE(shown.isEmpty()) << state.toStdString();
        for (QWidget* top : shown) {
            recordForm(state, *top);
            top->hide();
        }
    }

    void walkEveryForm()
    {
        const std::pair<qint32, const char*> levels[] = {{AccessLevelStandard, "standard"}, {AccessLevelFull, "full"}};
        for (const auto& [level, levelName] : levels) {
            state->shell.AccessLevel = level;
            for (const qint32 page : allPageIds()) {
                window->SelezioneScheda(page);
                recordWindow(QStringLiteral("page_%1_%2").arg(page).arg(QLatin1String(levelName)));
            }
        }
        state->shell.AccessLevel = AccessLevelStandard;
        ASSERT_NO_FATAL_FAILURE(showSettingsWithProductionData());
        recordWindow(QStringLiteral("settings_with_production_data"));
        showHomePageOnline();
        refreshLive();
        recordWindow(QStringLiteral("home_page_online"));
        window->showForm(ShellForm::FRM_VEPPortSearch);
        recordWindow(QStringLiteral("port_search"));
        window->hideForm(ShellForm::FRM_VEPPortSearch);
        window->showForm(ShellForm::FrmUpdate);
        recordWindow(QStringLiteral("busy_banner"));
        window->hideForm(ShellForm::FrmUpdate);

        window->SelezioneScheda(Pages::Obd);
        std::vector<std::unique_ptr<QWidget>> made;
        for (const auto& [name, open] : toolWindowOpeners(made)) {
            open();
            ASSERT_NO_FATAL_FAILURE(recordToolWindows(QString::fromLatin1(name)));
        }
        FrmLingua chooser(*state);
        chooser.load();
        chooser.show();
        ASSERT_NO_FATAL_FAILURE(recordToolWindows(QStringLiteral("language_chooser")));
        FrmEnterValue entry(*state, window.get());
        entry.ShowDialog();
        ASSERT_NO_FATAL_FAILURE(recordToolWindows(QStringLiteral("value_entry")));
        entry.CloseMe = true;
        entry.close();
        FrmPrima splash(edition, state->startup.WindowsVersionInfo);
        splash.Show();
        ASSERT_NO_FATAL_FAILURE(recordToolWindows(QStringLiteral("splash")));
    }

    QString recordPath() const
    {
        return sourcePath(QStringLiteral("/tests/ui/shell/form_records/%1_%2.txt")
                              .arg(QString::fromLatin1(GetParam().name), screenName()));
    }

    Record record;
};

} // namespace

TEST_P(FormRecord, EveryFormPlacedAsRecorded)
{
    ASSERT_NO_FATAL_FAILURE(walkEveryForm());
    const QStringList text = recordText(record);
    if (!qEnvironmentVariableIsEmpty("TORVIN_WRITE_FORM_RECORD")) {
        ASSERT_TRUE(writeLines(recordPath(), text)) << recordPath().toStdString();
        return;
    }
    bool found = false;
    const QStringList stored = readLines(recordPath(), found);
    ASSERT_TRUE(found) << "no record " << recordPath().toStdString()
                       << " (take it with TORVIN_WRITE_FORM_RECORD=1)";
    const QStringList changed = differences(parseRecord(stored), parseRecord(text));
    EXPECT_TRUE(changed.isEmpty()) << changed.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EditionsAndLanguages, FormRecord, ::testing::ValuesIn(formWalks()), formWalkName);
