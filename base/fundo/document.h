#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/fatal/gluck.h"
#include "base/fundo/singleton.h"

namespace fundo {

// The one document of the program (class D, which derives from Document<D, Hint>) and the
// views that show it. Views register with the document for their lifetime; the document tells
// every registered view what changed by a small Hint value. UI thread only: no locks.
template <class D, class Hint>
class Document : public Singleton<D> {
public:
    // The base of a view of the document. A view registers itself with the one document when
    // constructed (the document must exist) and unregisters when destroyed.
    class View {
    public:
        View();
        virtual ~View();
        View(const View&) = delete;
        View& operator=(const View&) = delete;

        // Told each hint that the document broadcasts; the default ignores it.
        virtual void update(const Hint& hint) {}
    };

    Document() { current_ = this; }
    // The views are neither destroyed nor told.
    virtual ~Document() { current_ = nullptr; }

    // Calls update of every registered view with the hint, in registration order, on the
    // calling thread. A view destroyed by an earlier view's update is not called; a view
    // created during the broadcast gets the next hint, not this one.
    void update_all_views(const Hint& hint);

private:
    void add_view(View* view) { views_.push_back(view); }
    void remove_view(View* view);

    inline static Document* current_ = nullptr;
    std::vector<View*> views_;
    // Broadcasts in progress; while one runs, removed views are blanked instead of erased so
    // the walk's positions stay valid.
    int broadcasts_ = 0;
};

template <class D, class Hint>
Document<D, Hint>::View::View()
{
    if (!current_)
        Gluck(u"Document::View::View()", u"Document does not exist");
    current_->add_view(this);
}

template <class D, class Hint>
Document<D, Hint>::View::~View()
{
    if (current_)
        current_->remove_view(this);
}

template <class D, class Hint>
void Document<D, Hint>::update_all_views(const Hint& hint)
{
    struct Broadcast {
        explicit Broadcast(Document& document) : document(document) { ++document.broadcasts_; }
        ~Broadcast()
        {
            if (--document.broadcasts_ == 0)
                std::erase(document.views_, nullptr);
        }
        Document& document;
    } broadcast(*this);
    const std::size_t count = views_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (views_[i])
            views_[i]->update(hint);
    }
}

template <class D, class Hint>
void Document<D, Hint>::remove_view(View* view)
{
    if (broadcasts_ > 0)
        std::replace(views_.begin(), views_.end(), view, static_cast<View*>(nullptr));
    else
        std::erase(views_, view);
}

} // namespace fundo
