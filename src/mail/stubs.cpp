#include "outlookcheck.h"
#include "zipandcompose.h"

// Filled in with the mail pipeline.
void PushButton2_Click(Form1&, Services&) {}
bool CheckOutlookInstance(Services&)
{
    return false;
}
