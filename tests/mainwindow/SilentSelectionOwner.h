#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// Another X client that takes the clipboard or the selection and never answers a request for it, as a hung
// program does: Qt waits 5 s for each. It counts the requests it has received.
class SilentSelectionOwner final
{
public:
    SilentSelectionOwner() : m_x(xcb_connect(nullptr, nullptr)), m_window(xcb_generate_id(m_x))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          screen->root_visual, 0, nullptr);
    }
    ~SilentSelectionOwner() { xcb_disconnect(m_x); }

    // "CLIPBOARD" or "PRIMARY"; taken again, a new change.
    void take(const char *buffer)
    {
        auto *atom = xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, false, strlen(buffer), buffer), nullptr);
        xcb_set_selection_owner(m_x, m_window, atom->atom, XCB_CURRENT_TIME);
        free(atom);
        roundTrip();
    }

    int requests()
    {
        roundTrip();
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_x)) {
            m_requests += (event->response_type & 0x7f) == XCB_SELECTION_REQUEST;
            free(event);
        }
        return m_requests;
    }

private:
    // Whatever the server passed on to this client before has arrived.
    void roundTrip() { free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr)); }

    xcb_connection_t *m_x = nullptr;
    xcb_window_t m_window = 0;
    int m_requests = 0;
};
