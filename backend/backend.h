#pragma once
// The client of the hosted backend: authentication, REST, storage and live feeds. It knows nothing of the app.
#include "backend/auth.h"
#include "backend/client.h"
#include "backend/errors.h"
#include "backend/live_feed.h"
#include "backend/query.h"
#include "backend/realtime.h"
#include "backend/session.h"
#include "backend/storage.h"
#include "backend/transport.h"
