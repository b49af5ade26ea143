/*
 * Holds the ordered lists of sections that the main and dialogs skins must answer, and checks a
 * loaded skin against one of them. skin_answers refuses a skin whose file is not whole. It then
 * hands every lookup in turn to a single SkinWalk, which remembers the last form, template and
 * kind it was given, so the entries after them are looked up there. A table's order therefore
 * carries meaning: each entry belongs to the nearest form or template entry above it.
 */
#include "app/program/skin_check.h"

#include <string>

#include "base/fundo/text_o_stream.h"
#include "base/os/log.h"
#include "ui/skin/properties.h"

namespace {

using T = SkinLookup::Type;

// Each form entry opens a group that runs to the next form entry. Template_control and
// template_auto entries look in the template named by the nearest template_of above them, and
// kind_of_kind entries in the kind named by the nearest kind_of. Moving an entry across such a
// line makes it be checked in another section.
const SkinLookup main_lookups[] = {
    {T::form, u"FormMain"},
    {T::auto_control, u"btnCaption", u"Auto.Button"},
    {T::control, u"menuMain"},
    {T::control, u"ctrlGPS"},
    {T::control, u"frmHead"},
    {T::control, u"frmScale"},
    {T::control, u"frmSpeed"},
    {T::control, u"frmHeight"},
    {T::control, u"frmDistance"},
    {T::control, u"frmDuration"},
    {T::control, u"btnZoomIn"},
    {T::control, u"btnZoomOut"},
    {T::control, u"btnPushpin"},
    {T::control, u"ctrlTrack"},
    {T::template_of, u"panelIndicator", u"FormTemplate"},
    {T::template_control, u"picPushpin"},
    {T::template_control, u"picBreak"},
    {T::template_control, u"picSpeed"},
    {T::template_control, u"picLift"},
    {T::template_control, u"picPoint"},
    {T::form, u"FormNote"},
    {T::auto_control, u"btnCaption", u"Auto.Button"},
    {T::control, u"menuMain"},
    {T::control, u"edtNote"},
    {T::control, u"btnCancel"},
    {T::control, u"btnOk"},
    {T::form, u"FormList"},
    {T::auto_control, u"btnCaption", u"Auto.Button"},
    {T::control, u"menuMain"},
    {T::kind_of, u"lstTracks", u"KindScroll"},
    {T::kind_of_kind, u"KindSpace"},
    {T::kind_of_kind, u"KindTrack"},
    {T::form, u"FormStatistics"},
    {T::auto_control, u"btnCaption", u"Auto.Button"},
    {T::control, u"menuMain"},
    {T::kind_of, u"lstValues", u"KindScroll"},
    {T::kind_of_kind, u"KindSpace"},
    {T::kind_of_kind, u"KindTrack"},
    {T::form, u"FormView"},
    {T::auto_control, u"btnCaption", u"Auto.Button"},
    {T::control, u"menuMain"},
    {T::control, u"pbStatus"},
    {T::template_of, u"panelPoints", u"FormTemplate"},
    {T::template_control, u"btnLeft"},
    {T::template_control, u"btnRight"},
    {T::template_control, u"btnItem"},
    {T::template_of, u"panelTrack", u"FormTemplate"},
    {T::template_control, u"frmUnits"},
    {T::template_control, u"frmMinLevel"},
    {T::template_control, u"frmMaxLevel"},
    {T::template_control, u"frmScale"},
    {T::template_control, u"btnZoomIn"},
    {T::template_control, u"btnZoomOut"},
    {T::template_control, u"picMode"},
    {T::template_control, u"ctrlTrack"},
    {T::template_control, u"ctrlLevels"},
    {T::template_auto, u"btnMode", u"Auto.Button"},
    {T::control, u"panelTrack_smallsize"},
    {T::control, u"panelTrack_bigsize"},
    {T::control, u"frmHead"},
    {T::control, u"frmProgress"},
    {T::control, u"frmTooltip"},
    {T::control, u"frmPointer"},
    {T::kind, u"EditInList"},
};

// Only form, control, auto_control, template_of and template_control entries appear here;
// GPSManual names two templates, and the three controls after each are checked in that one.
const SkinLookup dialogs_lookups[] = {
    {T::form, u"MessageOk"},
    {T::control, u"MenuMain"},
    {T::control, u"btnCaption"},
    {T::control, u"frmText"},
    {T::auto_control, u"btnOk", u"Auto.Button"},
    {T::form, u"MessageYesNo"},
    {T::control, u"MenuMain"},
    {T::control, u"btnCaption"},
    {T::control, u"frmText"},
    {T::auto_control, u"btnYes", u"Auto.Button"},
    {T::auto_control, u"btnNo", u"Auto.Button"},
    {T::form, u"MessageProgress"},
    {T::control, u"MenuMain"},
    {T::control, u"btnCaption"},
    {T::control, u"frmText"},
    {T::control, u"pbProgress"},
    {T::auto_control, u"btnCancel", u"Auto.Button"},
    {T::form, u"FormAbout"},
    {T::auto_control, u"btnCaption", u"Auto.Button"},
    {T::control, u"MenuMain"},
    {T::control, u"frmProduct"},
    {T::control, u"frmLOGO"},
    {T::control, u"btnLOGO"},
    {T::control, u"btnOstrel"},
    {T::control, u"btnClose"},
    {T::control, u"btnExit"},
    {T::form, u"GPSSettings"},
    {T::auto_control, u"btnCaption", u"Auto.Button"},
    {T::control, u"SkyView"},
    {T::control, u"GPSState"},
    {T::control, u"pbProgress"},
    {T::control, u"MenuMain"},
    {T::control, u"frmPort"},
    {T::control, u"btnManual"},
    {T::form, u"GPSManual"},
    {T::auto_control, u"btnCaption", u"Auto.Button"},
    {T::control, u"MenuMain"},
    {T::template_of, u"listPorts", u"FormTemplate"},
    {T::template_control, u"btnLeft"},
    {T::template_control, u"btnRight"},
    {T::template_control, u"btnItem"},
    {T::template_of, u"listSpeeds", u"FormTemplate"},
    {T::template_control, u"btnLeft"},
    {T::template_control, u"btnRight"},
    {T::template_control, u"btnItem"},
};

// Walks the lookups in order, remembering the form and the template that the next ones belong
// to.
class SkinWalk {
public:
    explicit SkinWalk(const vestro::Properties& skin) : skin_(skin) {}

    bool answers(const SkinLookup& lookup)
    {
        switch (lookup.type) {
        // Clearing the template and kind keeps this form's entries from being checked in the
        // previous form's template or kind, so a template_control with no template_of before it in
        // the same group fails.
        case T::form:
            form_ = lookup.name;
            template_.clear();
            kind_.clear();
            return has_form(form_) && has_what_it_creates(form_);
        case T::control:
            return has(form_, lookup.name);
        case T::auto_control:
            return has(form_, lookup.name) && creates(form_, lookup);
        case T::template_of:
            // template_ is replaced even when the lookup fails, so the template entries that
            // follow fail too and each is logged, instead of being checked against an earlier
            // template.
            template_ = named(lookup);
            return !template_.empty() && has_form(template_) && has_what_it_creates(template_);
        case T::kind_of:
            kind_ = named(lookup);
            return !kind_.empty() && has(u"", kind_);
        case T::kind_of_kind: {
            // The property named by this entry is read from the kind section last named, and it
            // must itself name a kind section. Say lstTracks gives KindScroll "A" and section A
            // gives KindSpace "B": the entry passes only when a section B exists.
            const std::u16string kind =
                kind_.empty() ? std::u16string() : skin_.get_string(u"", kind_, lookup.name, u"");
            return !kind.empty() && has(u"", kind);
        }
        case T::template_control:
            return !template_.empty() && has(template_, lookup.name);
        case T::template_auto:
            return !template_.empty() && has(template_, lookup.name) && creates(template_, lookup);
        case T::kind:
            return has(u"", lookup.name);
        }
        // Reached only by a type value outside the listed ones, which then counts as unanswered.
        return false;
    }

private:
    bool has_form(const std::u16string& form) const
    {
        constexpr vestro::Point unset{-30001, -30001};
        // A Size read back equal to the default is taken as none given.
        return has(form, u"") && skin_.get_form_point(form, u"Size", unset) != unset;
    }

    bool has(const std::u16string& form, const std::u16string& control) const
    {
        // Called with an empty control for a form's own section, and with an empty form for a
        // top-level kind section.
        return skin_.has_section(form, control);
    }

    // The section the control's string property names; empty when the control is missing.
    std::u16string named(const SkinLookup& lookup) const
    {
        if (!has(form_, lookup.name))
            return {};
        // lookup.detail names the property: for panelIndicator, the string under "FormTemplate"
        // names the template form.
        return skin_.get_string(form_, lookup.name, lookup.detail, u"");
    }

    // Every control the form section creates has its section.
    bool has_what_it_creates(const std::u16string& form) const
    {
        const int count = skin_.get_auto_control_count(form);
        // Only the name of each created control is checked for a section here; the kind is
        // compared only by creates, for the entries that ask for it.
        for (int i = 0; i < count; ++i)
            if (!has(form, skin_.get_auto_control(form, i).first))
                return false;
        return true;
    }

    bool creates(const std::u16string& form, const SkinLookup& lookup) const
    {
        const int count = skin_.get_auto_control_count(form);
        for (int i = 0; i < count; ++i)
            if (skin_.get_auto_control(form, i) ==
                std::pair<std::u16string, std::u16string>{lookup.name, lookup.detail})
                return true;
        return false;
    }

    const vestro::Properties& skin_;
    std::u16string form_;
    std::u16string template_;
    std::u16string kind_;
};

} // namespace

std::span<const SkinLookup> main_skin_lookups()
{
    return main_lookups;
}

std::span<const SkinLookup> dialogs_skin_lookups()
{
    return dialogs_lookups;
}

bool skin_answers(const vestro::Properties& skin, std::span<const SkinLookup> lookups)
{
    // Checked before any lookup and ending the check at once, so a damaged file gives this one log
    // line and no walk.
    if (!skin.is_whole()) {
        os::log() << u"Skin file {" << skin.get_skin_path() << u"} is cut short or damaged\n";
        return false;
    }
    SkinWalk walk(skin);
    // The loop does not stop at the first failure, so one start-up logs every section a skin
    // lacks; answered stays false once any entry fails.
    bool answered = true;
    for (const SkinLookup& lookup : lookups) {
        if (walk.answers(lookup))
            continue;
        os::log() << u"Skin file {" << skin.get_skin_path() << u"} lacks {" << lookup.name
                  << u"}, or a form or template it belongs to\n";
        answered = false;
    }
    return answered;
}
