#include "app/program/marvento_main.h"

#include <cstdint>
#include <memory>

#include "app/document/document.h"
#include "app/forms/form_main.h"
#include "app/program/exit_archive.h"
#include "app/program/signal_exit.h"
#include "app/program/skin_check.h"
#include "app/track/track_folders.h"
#include "base/fundo/text_o_stream.h"
#include "base/os/file_system.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/time/stopwatch.h"
#include "platform/device/clock.h"
#include "platform/device/signal_watcher.h"
#include "platform/display/display.h"
#include "platform/files/folder_lock.h"
#include "platform/window/message_box.h"
#include "ui/form/form_impl.h"

namespace {

// Taken when the program is loaded, before the entry runs, so that the log shows the time the
// loader and the static initialisers took as well.
const std::uint32_t load_ticks = platform::tick_count();
Stopwatch step_stopwatch;
Stopwatch total_stopwatch;

void log_step(const char16_t* label)
{
    os::log_lap(label, step_stopwatch);
}

// Every form the program builds from a skin is read now: a skin cut short passes the version
// check, and would end the program at its first form, maybe in the middle of a recording.
bool skins_fit(const Document& document, vestro::Size screen)
{
    return document.main_skin.check_version(marvento_skin_name, screen) &&
           document.dialogs_skin.check_version(marvento_skin_name, screen) &&
           skin_answers(document.main_skin, main_skin_lookups()) &&
           skin_answers(document.dialogs_skin, dialogs_skin_lookups());
}

void tell_skin_failed(const Document& document)
{
    platform::show_message_box(0, document.translate(u"Default_skin_failed"),
                               document.translate(u"Warning"),
                               platform::message_box_ok | platform::message_box_icon_exclamation);
}

// Today's folder that cannot be made, most likely a link to a folder that is gone (a card taken
// out): the link and what it names are left as they are, for the day recorded there, and the
// user is told why the recorder ends.
void tell_today_folder_missing(const Document& document)
{
    const std::u16string folder = os::expand_path(today_folder);
    os::log() << u"Marvento: today's track folder " << folder << u" cannot be made"
              << (os::is_link(folder) ? u"; it is a link to no folder, left as it is" : u"")
              << u", ending\n";
    platform::show_message_box(0, document.translate(u"Today_folder_missing") + u"\n" + folder,
                               document.translate(u"Warning"),
                               platform::message_box_ok | platform::message_box_icon_exclamation);
}

// Today's folder, held for this recorder alone: two recorders on one program folder would write
// the same level files, and one's exit export would reset what the other still writes. The
// single-instance hand-over keeps a second start away only while the runtime folder is sound;
// this hold does so whatever the runtime folder. Today's folder may be a link to a folder
// elsewhere (a card): the recording goes on in the folder it names. Null when another recorder
// holds it or it cannot be made.
std::unique_ptr<platform::FolderLock> hold_today_folder(const Document& document)
{
    if (!os::create_folders(std::u16string(today_folder) + u"/")) {
        tell_today_folder_missing(document);
        return nullptr;
    }
    auto hold = std::make_unique<platform::FolderLock>(os::expand_path(today_folder));
    if (!hold->held()) {
        os::log() << u"Marvento: today's track folder is held by another recorder, ending\n";
        return nullptr;
    }
    return hold;
}

void run_main_form(os::Application& application, Document& document,
                   platform::SignalWatcher* signals)
{
    auto form = std::make_unique<FormMain>(nullptr, document.main_skin);
    application.release_instance_mutex();
    auto exit_on_signal = std::make_unique<SignalExit>(form->window());
    if (signals)
        signals->deliver_to(form->window(), SignalExit::message);
    platform::Display* display = platform::current_display();
    if (display)
        display->deliver_close_request_to(form->window(), SignalExit::close_message);

    log_step(u" load6: ");
    document.open_today_track();
    document.create_driver();
    log_step(u" load7: ");
    os::log_lap(u" load total: ", total_stopwatch);

    form->do_modal();

    if (display)
        display->deliver_close_request_to(0, 0);
    document.save_settings();
    export_at_exit(document, form->exit_chosen() || exit_on_signal->close_requested());
    exit_on_signal.reset();
    form.reset();
}

void run(os::Application& application, platform::SignalWatcher* signals)
{
    // Declared before the Document, which saves the marks file when it goes, so the hold
    // outlives every write of today's files.
    std::unique_ptr<platform::FolderLock> today_hold;
    auto document = std::make_unique<Document>();
    log_step(u" load2: ");
    const vestro::Size screen = vestro::FormImpl::get_screen_size();
    document->main_skin.load_skin(main_skin_path, screen, vestro::Size{0, 0});
    log_step(u" load3: ");
    document->dialogs_skin.load_skin(dialogs_skin_path, screen, vestro::Size{0, 0});
    log_step(u" load4: ");
    document->load_settings();
    // Both skins are checked now: a dialogs skin that does not fit would otherwise end the
    // program at its first dialog, in the middle of a recording.
    if (!skins_fit(*document, screen)) {
        tell_skin_failed(*document);
        return;
    }
    log_step(u" load5: ");
    today_hold = hold_today_folder(*document);
    if (!today_hold)
        return;
    run_main_form(application, *document, signals);
}

} // namespace

int marvento_main(os::Application::InstanceHandle instance, const std::u16string& command_line,
                  platform::SignalWatcher* signals)
{
    os::log() << u"load start: " << static_cast<int>(load_ticks);
    log_step(u" load0: ");
    os::Application application(instance);
    if (!application.show_running_instance_open_bracket(command_line, marvento_application_name)) {
        log_step(u" load1: ");
        run(application, signals);
    }
    return 0;
}
