import QtQuick

// The baseline of bench_rails: a Qt Quick window of the same size with
// nothing in it but its background.
Rectangle {
    property int cardsPerRail: 0
    color: "black"
    function focusFirstCard() { return false }
}
