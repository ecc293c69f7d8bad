/*
 * Builds the data set for the support report tests: two people first, then seven projects, with
 * effort rows added, changed or ended through the fixture helpers. Each project's id goes into the
 * returned struct, and later effort calls take it from there, so a project has to exist before its
 * efforts.
 */
#include "SupportFixture.h"

namespace fixture {

SupportProjects AddSupportProjects(MyADO& ado) {
    SupportProjects p;
    p.researcher = AddPerson(ado, "Smith", "Anna", "asmith");
    p.other = AddPerson(ado, "Lee", "Chris", "clee");
    const std::int32_t r = p.researcher;

    p.active = AddProject(ado, {100.0f, 0, "Jones, Bea", kEscapeTitle, "R01 HL000100"});
    AddEffort(ado, p.active, r, "Smith", "20", "Co-Investigator");
    AddEffort(ado, p.active, r, "Smith", "5", "Consultant");
    p.activePi = AddProject(ado, {101.0f, 0, "Smith, Anna", "Sleep and memory", "R01 HL000101"});
    AddEffort(ado, p.activePi, r, "Smith", "10 IK", "PI");
    p.pending = AddProject(ado, {300.0f, 3, "Smith, Anna", "Pending proposal", "R21 HL000300"});
    p.clinical = AddProject(ado, {400.0f, 4, "Lee, Chris", "Clinical trial", "U01 HL000400"});
    AddEffort(ado, p.clinical, r, "Smith", "5+5 IK", "Investigator");

    p.closed = AddProject(ado, {500.0f, 1, "Lee, Chris", "Closed study", "R01 HL000500"});
    AddEffort(ado, p.closed, r, "Smith", "10", "Research Assistant");
    // Both changes go to this one row, so its id is looked up once. Earlier values become history:
    // 25 is current, 10 and 20 are past, and the report averages 55 / 3 to 18.
    const std::int32_t closedEffort = EffortId(ado, r, p.closed);
    ChangeEffort(ado, closedEffort, p.closed, r, "Smith", "20", "Co-Investigator", "7/1/2010");
    ChangeEffort(ado, closedEffort, p.closed, r, "Smith", "25", "Investigator", "7/1/2011");
    AddEffort(ado, p.closed, p.other, "Lee", "90", "PI");

    p.closedIk = AddProject(ado, {501.0f, 1, "Lee, Chris", "Closed in kind", "R01 HL000501"});
    AddEffort(ado, p.closedIk, r, "Smith", "5 IK", "Consultant");
    ChangeEffort(ado, EffortId(ado, r, p.closedIk), p.closedIk, r, "Smith", "5+5 IK", "Consultant",
                 "7/1/2010");

    p.notFunded = AddProject(ado, {600.0f, 2, "Lee, Chris", "Not funded", "R01 HL000600"});
    AddEffort(ado, p.notFunded, r, "Smith", "30", "Co-Investigator");
    // Ending the only effort leaves nothing but history, so the report can find this project
    // through the history procedure alone.
    EndEffort(ado, EffortId(ado, r, p.notFunded));
    return p;
}

} // namespace fixture
