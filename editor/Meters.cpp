/*
 * A meter slider that installs its own look and removes it.
 */
#include "editor/Meters.h"

namespace qev
{
    Meters::Meters()
    {
        setLookAndFeel (&look);
        setRange (-50.0, 0.0, 0.0);
    }

    Meters::~Meters() { setLookAndFeel (nullptr); }
}
