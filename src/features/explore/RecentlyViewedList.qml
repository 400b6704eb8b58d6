import QtQuick

// The titled list of recently viewed items: rows marked by kind, not ranked.
RankedMediaList {
    ranked: false
}
