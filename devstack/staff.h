#pragma once
#include "fakes/fake_server.h"

// The support team's side of the dev stack: POST /dev/support/reply with {"email": …, "text": …} and the stack's
// anonymous key in the header "apikey" writes a reply of the team into that account's conversation, as the
// service's support desk does; the program sees it through its live feed.
void mountStaffReplies(fakes::FakeServer& server);
