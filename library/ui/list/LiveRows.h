#pragma once
// The rows alive in this process. A drag's payload names rows by their
// addresses; only rows still registered here are decoded from it.
class ListItem;

namespace liverows {
void add(const ListItem* row);
void remove(const ListItem* row);
} // namespace liverows
