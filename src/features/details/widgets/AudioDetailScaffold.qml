import QtQuick
import Velnoria
import Velnoria.Core

// The frame of the song and album pages: the scaffold with a square cover.
DetailScaffold {
    heroShape: "square"
    shimmerRows: 5
}
