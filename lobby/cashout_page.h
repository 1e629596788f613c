// The lobby's cash-out page: for the last session of each table in the journal, every seat's
// bank at the start and now and the difference, and the house's result; the same lines as
// `lobby --cashout` prints (cashout.h), turned by the page kit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lobby/page.h"
#include "statistics/cashout.h"

namespace felt {

class Console;

// The pages for `tables`: whole tables on a page while they fit.
std::vector<Page> cashout_pages(const std::vector<journal::TableCashout>& tables);

// Shows the cash-out of the journal FELT_JOURNAL names until Esc. Returns the line the lobby
// shows instead when there is nothing to show (the journal off, missing, empty or unreadable).
std::optional<std::string> show_cashout(Console& con);

}  // namespace felt
