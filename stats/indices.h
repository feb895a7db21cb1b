#pragma once
// Capability indices Cp, Cpk and Cpm from the run state's process inputs, with the
// repairs that keep them meaningful.

void compute_indices();
