/*
 * Joins the scheduler to those who ask for a run and those who wait for its result. A command-line
 * caller's reply function goes into m_waitingNext, moves to m_waitingCurrent when a run starts and
 * is called when that run ends, while requests from the settings page and a hide pass leave no one
 * waiting. finish(), or else the destructor, answers whoever is left.
 */
#include "shell/uSyncCommands.h"

#include "files/uSettings.h"
#include "i18n/uLanguage.h"
#include "shell/uSyncCommandLine.h"
#include "shell/uTrayController.h"

TSyncCommands::TSyncCommands(TSettingsService &settings, TClock &clock,
                             TSyncScheduler::TRunnerFactory factory,
                             TSyncScheduler::TPasswordSource password, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_scheduler(std::make_unique<TSyncScheduler>(settings, clock, std::move(factory),
                                                   std::move(password)))
{
    connect(m_scheduler.get(), &TSyncScheduler::runStarted, this, &TSyncCommands::runStarted);
    connect(m_scheduler.get(), &TSyncScheduler::runFinished, this, &TSyncCommands::runFinished);
    // Sync turned off, or a new result: the hint follows.
    connect(&settings, &TSettingsService::changed, this, [this](TSettingsRecords records) {
        if (records & TSettingsRecord::Sync)
            emit problemChanged(problemText());
    });
}

TSyncCommands::~TSyncCommands()
{
    // The scheduler's end is bounded; nobody is left waiting for a reply.
    m_scheduler.reset();
    for (const auto &reply : std::as_const(m_waitingCurrent) + m_waitingNext)
        reply({ 1, QStringLiteral("the program is ending") });
}

void TSyncCommands::start()
{
    m_scheduler->start();
}

void TSyncCommands::showProblemsOn(TTrayController &tray)
{
    connect(this, &TSyncCommands::problemChanged, &tray, &TTrayController::setSyncProblem);
    // A failure stored by the last run of an earlier start is still news.
    tray.setSyncProblem(problemText());
}

bool TSyncCommands::syncNow()
{
    return m_scheduler->requestRun();
}

void TSyncCommands::notesHidden()
{
    m_scheduler->requestRun();
}

void TSyncCommands::syncNowFromCommandLine(const TSingleInstance::ReplyFunction &reply)
{
    // With sync off no run would come to answer the caller, so the refusal is given here.
    if (!m_scheduler->syncOn()) {
        reply({ 1, QStringLiteral("sync is not set up or turned off (see --sync-setup)") });
        return;
    }
    // A run under way may have started before the change the caller wants
    // carried: the answer comes from the next one.
    m_waitingNext.append(reply);
    m_scheduler->requestRun();
}

TInstanceReply TSyncCommands::setupFromCommandLine(const QString &argument)
{
    const std::optional<SyncCommandLine::TSetup> setup = SyncCommandLine::decodeSetup(argument);
    if (!setup)
        return { 2, QStringLiteral("the sync setup is not valid") };
    return SyncCommandLine::applySetup(m_settings, *setup);
}

void TSyncCommands::finish()
{
    m_scheduler->finish();
    // Copied and cleared before the first call, so a reply that leads back here cannot change the
    // list being walked and nobody is answered twice.
    const auto waiting = m_waitingCurrent + m_waitingNext;
    m_waitingCurrent.clear();
    m_waitingNext.clear();
    for (const auto &reply : waiting)
        reply({ 1, QStringLiteral("the program ended before the sync was done") });
}

QString TSyncCommands::problemText() const
{
    const TSyncSettings &sync = m_settings.current().sync;
    // A failed result counts only with a valid time, that is when a run is on record, and only
    // while sync is on.
    if (!sync.runs() || sync.LastResultOk || !sync.LastResultTime.isValid())
        return {};
    return LangText(QStringLiteral("messages"), QStringLiteral("MSG_TRAYSYNCFAILED"),
                    QStringLiteral("Last sync failed: %1"))
            .arg(sync.LastResult);
}

void TSyncCommands::runStarted()
{
    // Example: a caller arriving during run 1 sits in m_waitingNext, so the end of run 1 passes it
    // by; the start of run 2 moves it over and the end of run 2 answers it.
    m_waitingCurrent += m_waitingNext;
    m_waitingNext.clear();
}

void TSyncCommands::runFinished(const TSyncOutcome &outcome)
{
    const auto waiting = m_waitingCurrent;
    m_waitingCurrent.clear();
    for (const auto &reply : waiting)
        reply({ outcome.ok ? 0 : 1, outcome.message });
    emit problemChanged(problemText());
}
