#include "core/GUI/UTL_broadcaster.h"

static UTL_notifiable* s_list_head = nullptr;

UTL_broadcaster::~UTL_broadcaster()
{
    for (UTL_listener* listener : m_listeners)
        listener->m_broadcasters.erase(this);
    m_listeners.clear();
}

void UTL_broadcaster::AddListener(UTL_listener* listener)
{
    listener->m_broadcasters.insert(this);
    m_listeners.insert(listener);
}

void UTL_broadcaster::RemoveListener(UTL_listener* listener)
{
    listener->m_broadcasters.erase(this);
    m_listeners.erase(listener);
}

// The next listener is looked up after each call rather than kept from before it, so that a listener may
// remove or destroy any listener of this broadcaster, itself included, without breaking the walk.
void UTL_broadcaster::BroadcastMessage(long message, long parameter)
{
    auto at = m_listeners.begin();
    while (at != m_listeners.end())
    {
        UTL_listener* current = *at;
        current->ReceiveMessage(message, parameter);
        at = m_listeners.upper_bound(current);
    }
}

UTL_listener::~UTL_listener()
{
    for (UTL_broadcaster* broadcaster : m_broadcasters)
        broadcaster->m_listeners.erase(this);
    m_broadcasters.clear();
}

UTL_postcard::UTL_postcard(UTL_listener* listener, long message, long parameter)
    : m_message(message), m_parameter(parameter)
{
    if (listener)
        AddListener(listener);
}

// The broadcaster part is built empty; if registering throws, its destructor unregisters what was added.
UTL_postcard::UTL_postcard(const UTL_postcard& other)
    : UTL_broadcaster(), m_message(other.m_message), m_parameter(other.m_parameter)
{
    for (UTL_listener* listener : other.listeners())
        AddListener(listener);
}

void UTL_postcard::send()
{
    long message = m_message;
    long parameter = m_parameter;
    BroadcastMessage(message, parameter);
}

UTL_notifiable::UTL_notifiable() : m_next(s_list_head)
{
    if (s_list_head)
        s_list_head->m_previous = this;
    s_list_head = this;
}

UTL_notifiable::~UTL_notifiable()
{
    if (s_list_head == this)
        s_list_head = m_next;
    if (m_previous)
        m_previous->m_next = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
}

void UTL_notifiable::SendNotification(long a, long b, void* data)
{
    for (UTL_notifiable* at = s_list_head; at;)
    {
        at->ReceiveNotification(a, b, data);
        at = at->m_next;
    }
}
